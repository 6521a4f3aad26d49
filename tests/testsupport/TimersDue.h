#pragma once

#include <chrono>

// Runs the event loop until every timer of this thread that is due within
// `delay` from now has fired, however busy the machine: the loop fires due
// timers in the order of their deadlines, and the wait ends on a timer of its
// own set a little past them (a coarse timer may fire 5 % late). For checks
// that nothing more follows a product's delay.
void waitPastTimersDue(std::chrono::milliseconds delay);
