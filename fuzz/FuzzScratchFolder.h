#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// A folder for targets that write files, on tmpfs where there is one: every
// run writes and renames files. Made on first use and removed when the
// fuzzer exits, so repeated runs leave nothing behind.
inline const QTemporaryDir &fuzzScratchFolder()
{
    static const QTemporaryDir folder(
        (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
        + QStringLiteral("/verbatix-fuzz-XXXXXX"));
    return folder;
}
