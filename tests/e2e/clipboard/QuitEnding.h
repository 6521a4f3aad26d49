#pragma once

// How the program is made to end, in the quit's tests and benchmark.
enum class QuitEnding {
    terminated,
    displayLost,
    // SIGTERM while the keyring answers nothing at all (a daemon that hangs).
    terminatedWhileTheKeyringHangs,
};
