#pragma once

#include <QProcess>
#include <QString>

// Helpers for the daemons that tests start for themselves (Xvfb,
// dbus-daemon, gnome-keyring-daemon).

// The first line a starting program prints (a display number, a bus
// address), or empty when it ends or `limitMs` passes first.
QString readStartupLine(QProcess &process, int limitMs);

// Asks the program to end, kills it when it does not within a few seconds,
// and waits for it.
void stopHelperProcess(QProcess &process);
