#include "LinuxApplication.h"
#include "base/UserDefaults.h"
#include "platform/KeyboardLayout.h"
#include "platform/linux/ScriptRunnerLauncher.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "testsupport/DesktopSession.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The desktop comes first: the application (the program's own, which keeps
// the keys typed into its windows in order) connects to its display, with a
// data folder of its own. Where no X server runs, the offscreen platform
// stands in and the tests skip (none installed) or fail.
int main(int argc, char **argv)
{
    const DesktopSession &session = DesktopSession::shared();
    const bool hasDisplay = session.displayFailure().isEmpty();
    qputenv("QT_QPA_PLATFORM", hasDisplay ? "xcb" : "offscreen");
    QTemporaryDir data;
    qputenv("VERBATIX_DATA_DIR", data.path().toUtf8());
    UserDefaults::setSharedFilePath(data.filePath(QStringLiteral("defaults.conf")));
    LinuxApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (hasDisplay)
        KeyboardLayout::setCurrent(XkbKeyboardLayout::fromServer());
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    // What the program's quit does before the application goes: the script
    // runners that the services started end and are collected.
    ScriptRunnerLauncher::stopAllRunners();
    return failed;
}
