#pragma once

#include <cstddef>

// Pages of a large block that the allocator has mapped but nothing has
// written to yet. The first write to each takes a page fault, and a fault
// may wait for another thread of the program that is mapping or unmapping
// memory at the time (freeing a large block does): on the main thread, a
// wait of tens of milliseconds on a busy machine. Faulting them in
// beforehand on another thread spares the thread that writes them.
namespace FreshPages {

// Faults in every whole page inside [begin, end) as a first write would,
// without writing: the contents stay as they are, so the range may be one
// that another thread is writing meanwhile, or one freed and mapped again
// since. A few pages at a time, so that no mapping or unmapping elsewhere
// in the program waits long behind it. False where the system cannot
// (before Linux 5.14) or the range is not mapped whole.
bool faultIn(const void *begin, const void *end);

// The same on a pool thread; returns at once.
void faultInBackground(const void *begin, const void *end);

} // namespace FreshPages
