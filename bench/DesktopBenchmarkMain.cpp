#include "DesktopRigs.h"
#include "LinuxApplication.h"
#include "base/UserDefaults.h"
#include "platform/KeyboardLayout.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "testsupport/DesktopSession.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <iostream>
#include <vector>

namespace {

std::vector<std::function<void()>> &rigEnds()
{
    static std::vector<std::function<void()>> ends;
    return ends;
}

} // namespace

void endWithTheBenchmarks(std::function<void()> end)
{
    rigEnds().push_back(std::move(end));
}

// The main of benchmarks that run on the tests' own X display: the display
// first, then a private data folder, then the program's own application
// object on that display with its keyboard layout. The benchmarks' rigs end
// before the application object.
int main(int argc, char **argv)
{
    const DesktopSession &session = DesktopSession::shared();
    if (!session.displayFailure().isEmpty()) {
        std::cerr << "no X server can run here: " << session.displayFailure().toStdString() << '\n';
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir data;
    qputenv("VERBATIX_DATA_DIR", data.path().toUtf8());
    UserDefaults::setSharedFilePath(data.filePath(QStringLiteral("defaults.conf")));
    LinuxApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    KeyboardLayout::setCurrent(XkbKeyboardLayout::fromServer());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto end = rigEnds().rbegin(); end != rigEnds().rend(); ++end)
        (*end)();
    return 0;
}
