#pragma once

// Confines the runner before it touches a request, so that a script — or a
// flaw in the engine that a script exploits — can do nothing beyond
// computing: the process cannot open network (or any other) sockets, open or
// create files for writing or change the file system, or start processes; an
// attempt kills it at once. Threads stay allowed, since the engine needs
// them. Resource limits bound its address space, CPU time and output, it dies
// with its parent, and its environment keeps only USER and LANG.
//
// The environment's locale and time zone must be read before confine() clears
// the variables they come from.
namespace ScriptSandbox {

// False when some part could not be applied; the runner must then not run
// any script. Irreversible.
bool confine();

} // namespace ScriptSandbox
