#pragma once

// A write to a socket or pipe whose reader has gone raises SIGPIPE, which
// ends the process by default: the X server going away between libxcb's
// poll and its writev, or a log reader that has closed its end, would cost
// the edits not yet written. After this call such a write fails with EPIPE
// instead, which every writer already handles (libxcb reports a broken
// connection, which the display-loss handling turns into a flush).
//
// The signal is caught by a handler that does nothing rather than ignored:
// programs this one starts (the script runner, a desktop's opener) get the
// default behaviour back when they start, as they expect. Call it once, at
// start-up, before any thread or connection exists.
void makeBrokenPipesWriteErrors();
