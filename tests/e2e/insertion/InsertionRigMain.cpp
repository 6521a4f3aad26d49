#include "testsupport/DesktopSession.h"

#include <QApplication>

#include <gtest/gtest.h>

// The desktop comes first: the application connects to its display. Where no
// X server can run, the offscreen platform stands in and the tests skip.
int main(int argc, char **argv)
{
    const DesktopSession &session = DesktopSession::shared();
    qputenv("QT_QPA_PLATFORM", session.displayFailure().isEmpty() ? "xcb" : "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
