#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>

class QObject;

// Sleeps on the boot clock, which goes on counting while the computer is
// suspended, so that a wait of five minutes ends five minutes of wall time
// later even across a suspend. Falls back to the event loop's own timer when
// the kernel offers no such timer. Ends with true when the time has passed,
// or at once with false when `owner` is destroyed first, so that no sleeper
// waits on for an owner that is gone.
QCoro::Task<bool> sleepCountingSuspend(std::chrono::seconds duration, const QObject &owner);
