#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>

// Sleeps on the boot clock, which goes on counting while the computer is
// suspended, so that a wait of five minutes ends five minutes of wall time
// later even across a suspend. Falls back to the event loop's own timer when
// the kernel offers no such timer.
QCoro::Task<> sleepCountingSuspend(std::chrono::seconds duration);
