#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

// How many times the typing benchmarks run each cell or row:
// VERBATIX_MATRIX_RUNS where set to a positive count, else the benchmark's own.
inline int matrixRunsOr(int fallback)
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("VERBATIX_MATRIX_RUNS", &ok);
    return ok && runs > 0 ? runs : fallback;
}

// The system's load over the last minute, as the tables report it.
inline QString loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? QString::fromLatin1(load.readAll()).section(u' ', 0, 0) : QString();
}
