#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The main of benchmarks whose work runs on a Qt event loop (coroutines,
// timers, child processes).
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
