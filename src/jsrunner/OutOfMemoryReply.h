#pragma once

#include <QByteArray>

#include <sys/resource.h>

// Turns the runner's death by memory into an ordinary error reply. When the
// engine cannot get memory under the ceiling it often crashes (abort, trap)
// instead of throwing; a crash while the process holds nearly all it may
// take answers the request with a reply saying the script ran out of memory.
// Any other crash still ends the process as before, without a reply.
namespace OutOfMemoryReply {

inline constexpr int exitCode = 5;

// Catches the crash signals. Call before the engine starts, so that the
// engine's own handlers, installed later, pass on what they do not handle.
void install();

// From now on a crash with less than a quarter of the ceiling left below
// `dataLimit` writes `frame` (a whole reply frame) to standard output and
// exits with exitCode.
void arm(QByteArray frame, rlim_t dataLimit, rlim_t ceiling);

// Whether the caller may write the real reply; false when a crash is
// already answering. Exactly one of the two ever writes.
bool claimReply();

} // namespace OutOfMemoryReply
