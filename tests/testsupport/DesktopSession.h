#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A desktop of the test program's own, for tests against real X11 and AT-SPI
// components: an Xvfb display on a free display number and a private D-Bus
// session bus, on which the session's AT-SPI bus starts on first use. Home,
// runtime folder and settings are temporary, so nothing of the user's
// desktop is touched.
//
// shared() starts it once per test program and points this process at it
// (DISPLAY, DBUS_SESSION_BUS_ADDRESS, ...), so it must come before anything
// in the process connects to a display or a session bus. Everything ends
// with the program.
class DesktopSession
{
public:
    static DesktopSession &shared();

    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;
    ~DesktopSession();

    // Why no X server could start here; empty when it runs. Tests fail on
    // it unless skipReason() says the server is not installed.
    const QString &displayFailure() const { return m_displayFailure; }
    // The one reason for tests of the desktop to skip: its X server is not
    // installed (the package named). Empty otherwise.
    const QString &skipReason() const { return m_skipReason; }
    // Why the session bus could not start; empty when it runs. Tests fail on it.
    const QString &busFailure() const { return m_busFailure; }

    // The process of the desktop's X server.
    qint64 displayServer() const { return m_xvfb.processId(); }

    // The environment of programs that run on this desktop.
    const QProcessEnvironment &environment() const { return m_environment; }

    // Runs a desktop tool (xdotool, setxkbmap) to its end; gives its error
    // output when it failed, else empty.
    QString run(const QString &program, const QStringList &arguments) const;

private:
    DesktopSession();

    QString startDisplay();
    QString startBus();

    QTemporaryDir m_root;
    QProcess m_xvfb;
    QProcess m_bus;
    QProcessEnvironment m_environment;
    QString m_displayFailure;
    QString m_skipReason;
    QString m_busFailure;
};
