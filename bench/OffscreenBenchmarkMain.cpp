#include "base/UserDefaults.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The main of benchmarks that build widgets without a display: the offscreen
// platform unless another is asked for, and a private data folder with user
// defaults of its own, the starter group counted as made.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("VERBATIX_DATA_DIR", data.path().toUtf8());
    QApplication application(argc, argv);
    UserDefaults::setSharedFilePath(data.filePath(QStringLiteral("defaults.conf")));
    UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
