#pragma once

#include <functional>

// The rigs that benchmarks on the tests' desktop make on first use and
// share across runs hold the program's services, their X connections and
// desktop programs. They must end while the application object and the
// display still run: a static would outlive both, and a rig left alive
// sees the display die under it at exit (its connections report the loss
// and end the program with a failure). The desktop benchmarks' main ends
// them, newest first, once the benchmarks have run.
void endWithTheBenchmarks(std::function<void()> end);

// The one rig of its type, made on first use and ended with the benchmarks.
template <typename Rig> Rig &desktopRig()
{
    static Rig *const rig = [] {
        auto *made = new Rig;
        endWithTheBenchmarks([made] { delete made; });
        return made;
    }();
    return *rig;
}
