#pragma once

#include <sys/resource.h>

#include <optional>

// Confines the runner before it touches a request, so that a script — or a
// flaw in the engine that a script exploits — can do nothing beyond
// computing: the process cannot open network (or any other) sockets, open or
// create files for writing or change the file system, or start processes; an
// attempt kills it at once. Threads stay allowed, since the engine needs
// them. Resource limits bound its address space, CPU time, output and — once
// the engine has started — the memory a script can take; it dies with its
// parent, and its environment keeps only USER, LANG and TZ.
//
// The environment's locale must be read before confine() clears the
// variables it comes from.
namespace ScriptSandbox {

// What one run may take beyond what the started engine holds.
inline constexpr rlim_t memoryCeilingBytes = rlim_t(1) << 30;

// The processor time the process may take, its threads together. A
// backstop only: the application ends a run long before, unless it waits
// longer itself. The soft limit (SIGXCPU) comes first, the kill a second
// later.
inline constexpr rlim_t cpuSeconds = 10;

// False when some part could not be applied; the runner must then not run
// any script. Irreversible.
bool confine();

// Allows the process memoryCeilingBytes of private writable memory beyond
// what it holds now, and returns the new limit; no value when it could not be
// set. Called once the engine is started: the engine reserves gigabytes of
// address space up front, which this leaves out of the ceiling.
std::optional<rlim_t> limitMemory();

// The private writable memory the process holds, as RLIMIT_DATA counts it.
// Safe in a signal handler.
std::optional<rlim_t> dataBytesInUse();

} // namespace ScriptSandbox
