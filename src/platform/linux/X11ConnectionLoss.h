#pragma once

// The exit status of a process whose X server went away, whether this
// handler or Qt's own connection (which calls exit(1)) noticed first.
inline constexpr int displayLostExitCode = 1;

// When the X server goes away (a logout without a session manager, the
// server killed), Xlib's own handler ends the process at once. This one runs
// `onLoss` first — on the main thread, whichever connection noticed, or on
// the thread that noticed when the main thread has not got to it within
// about a second (it may be stuck behind that thread) — and then ends the
// process with displayLostExitCode, within two seconds of the loss.
// `onLoss` must be safe to run more than once, from any thread and from
// inside an Xlib call; it runs at most once per process through this
// handler. Covers every Xlib connection of the process.
void installX11ConnectionLossHandler(void (*onLoss)());
