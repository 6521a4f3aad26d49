#pragma once

#include <functional>

// The shutdown flush for the ways out that bypass the event loop: the X
// server going away, which Qt answers with exit(). Armed with the program's
// flush while the services live; runs it at most once, whether at the
// normal quit, from the display's loss handler or at exit().
namespace LastChanceFlush {

void arm(std::function<void()> flush);
// Runs the armed flush unless it already ran; afterwards nothing is armed.
void runOnce();

} // namespace LastChanceFlush
