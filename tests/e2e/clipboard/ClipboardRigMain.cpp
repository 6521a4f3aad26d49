#include "PrivateSecretService.h"
#include "testsupport/DesktopSession.h"

#include <QApplication>

#include <gtest/gtest.h>

// The desktop comes first: the application connects to its display. Then a
// keyring of the test's own, on a bus of its own, which the secret store of
// this process reaches through the session bus address. Where no X server
// can run, the offscreen platform stands in and the tests skip.
int main(int argc, char **argv)
{
    const DesktopSession &session = DesktopSession::shared();
    qputenv("QT_QPA_PLATFORM", session.displayFailure().isEmpty() ? "xcb" : "offscreen");
    static PrivateSecretService keyring;
    if (keyring.startFailure().isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", keyring.busAddress().toUtf8());
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
