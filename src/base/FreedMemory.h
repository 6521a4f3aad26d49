#pragma once

#include <cstddef>

// Memory that the allocator holds after large short-lived work (a library's
// load, a save's text, a refused outside text) and gives back to the system
// only when asked: glibc keeps freed blocks in the arena of the thread that
// used them, and a few live records among them keep the arena from
// shrinking.
namespace FreedMemory {

// Blocks from this size up are mapped apart from the arenas: above the list
// of all the records of a library of ten thousand snippets, which the main
// thread copies for many of its views and should find in its arena again;
// below the blocks of an outside text of a few million characters.
inline constexpr std::size_t largeBlockBytes = 8 * 1024 * 1024;

// Maps every block of largeBlockBytes or more apart, so that it goes back to
// the system the moment it is freed, on whichever thread, and keeps at most
// twice that free at the top of an arena. Left alone, glibc raises both
// limits after each large block freed (to 32 and 64 MB): later blocks of
// that size stay in the arena of the thread that made them, where no trim
// reaches the top of any thread's arena but the main one. Call once at
// start.
void mapLargeBlocksApart();

// Hands the free pages of every arena back to the system. Costs a walk over
// the free lists with each arena locked in turn, the main thread's among
// them: call it once after a burst of work, never per operation; on the
// main thread when the work freed its memory there, where another thread's
// call would make the main thread wait for the walk; on a thread of its own
// when the memory was freed in other threads' arenas, whose walk would
// otherwise hold the main thread.
void returnToSystem();

} // namespace FreedMemory
