#pragma once

#include <QCoreApplication>

// This program's process id, asked of the system once: the key path compares
// it with the focused window's on every key, and each ask is a system call.
inline qint64 ownProcessId()
{
    static const qint64 processId = QCoreApplication::applicationPid();
    return processId;
}
