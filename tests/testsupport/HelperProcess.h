#pragma once

#include <QProcess>
#include <QString>

// Helpers for the daemons that tests start for themselves (Xvfb,
// dbus-daemon, gnome-keyring-daemon).

// The first line a starting program prints (a display number, a bus
// address), or empty when it ends or `limitMs` passes first.
QString readStartupLine(QProcess &process, int limitMs);

// Starts Xvfb on a display of its own choosing with a screen of `screen`
// ("1024x768x24") and returns the display's name (":N"). Empty when the server
// did not start within the suite's ceiling; then `failure` holds why, in the
// server's own words.
QString startXvfb(QProcess &server, const QString &screen, QString &failure);

// Asks the program to end, kills it when it does not within a few seconds,
// and waits for it.
void stopHelperProcess(QProcess &process);
