#pragma once

#include <QByteArray>
#include <QString>

#include <sys/resource.h>

// Turns the runner's death by memory or by its processor-time limit into an
// ordinary error reply. When the engine cannot get memory under the ceiling
// it often crashes (abort, trap) instead of throwing; a crash while the
// process holds nearly all it may take answers the request with a reply
// saying the script ran out of memory. Reaching the processor-time limit
// (SIGXCPU) answers the same way when memory is nearly exhausted — a heap
// that grows slowly makes the collector work ever harder as it fills — and
// otherwise with a reply that names the limit. Any other crash still ends
// the process as before, without a reply.
namespace OutOfMemoryReply {

inline constexpr int exitCode = 5;

// The runner's words for a script that ran out of memory, however it did:
// by a crash here, or by an exception the engine raised.
QString sentence();

// Catches the crash signals and SIGXCPU. Call before the engine starts, so
// that the engine's own handlers, installed later, pass on what they do not
// handle.
void install();

// The two whole reply frames, and where memory counts as nearly exhausted.
struct Replies
{
    QByteArray outOfMemory;
    QByteArray processorTimeUsedUp;
    rlim_t dataLimit = 0;
    rlim_t ceiling = 0;
};

// From now on a crash or SIGXCPU with less than a quarter of the ceiling
// left below the data limit writes the out-of-memory frame to standard
// output and exits with exitCode; SIGXCPU with more left writes the
// processor-time frame.
void arm(Replies replies);

// Whether the caller may write the real reply; false when a crash is
// already answering. Exactly one of the two ever writes.
bool claimReply();

} // namespace OutOfMemoryReply
