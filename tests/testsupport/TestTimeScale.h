#pragma once

#include <chrono>

// The ceilings of the suite's waits, stretched for a slow or busy machine.
// VERBATIX_TEST_TIME_SCALE (a positive number, 1 when unset or unreadable)
// multiplies every ceiling that goes through here; the product's own limits
// never do. A ceiling only bounds a wait on a condition, so a larger factor
// costs time only when a test is failing anyway.
double testTimeScale();

// The ceiling times the factor.
std::chrono::milliseconds scaledCeiling(std::chrono::milliseconds ceiling);
// The same for the interfaces that take milliseconds as an int.
int scaledCeilingMs(int ceilingMs);
