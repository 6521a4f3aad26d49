#pragma once

#include <QList>
#include <QString>

// The ids of this process's children — zombies included — whose program is
// called `name`, for tests that check that no child process is left behind.
QList<qint64> childProcesses(const QString &name);
