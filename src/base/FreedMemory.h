#pragma once

// Memory that the allocator holds after large short-lived work (a library's
// load, a save's text) and gives back to the system only when asked: glibc
// keeps freed blocks in the arena of the thread that used them, and a few
// live records among them keep the arena from shrinking.
namespace FreedMemory {

// Hands the free pages of every arena back to the system. Costs a walk over
// the free lists: call it once after a burst of work, not per operation.
void returnToSystem();

} // namespace FreedMemory
