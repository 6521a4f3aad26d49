#pragma once

#include "jsrunner/ScriptEnvironment.h"

#include <JavaScriptCore/JavaScript.h>

// Starts the engine ahead of the request, inside the sandbox, so that a
// request finds it ready: the engine's options set, its virtual machine made
// and warmed by one evaluation of a trivial script in a throwaway context.
// Each request then gets a fresh context in that machine.
//
// WebAssembly is switched off: nothing in a text snippet needs it, and its
// shared memory would let a script sleep without using the CPU it is limited
// by. The engine's caged heaps are switched off too: they reserve tens of
// gigabytes that the memory ceiling could not tell from what a script uses.
namespace ScriptEngine {

// Call once, before any other use of the engine. The group lives as long as
// the process.
JSContextGroupRef start(const ScriptEnvironment &environment);

} // namespace ScriptEngine
