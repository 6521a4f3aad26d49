#pragma once

#include <QFile>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <iostream>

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

// The wall-clock time, as the product's log stamps its lines
// (QT_MESSAGE_PATTERN="%{time hh:mm:ss.zzz} ...").
inline QTime wallClock()
{
    return QTime::currentTime();
}

// Prints a miss of a cell on stderr as it happens: the run's number, from
// when until now it ran, by the wall clock (to find its lines in the
// product's log), and what went wrong.
inline void printMiss(const QString &cell, int run, QTime startedAt, const QString &what)
{
    const QString format = QStringLiteral("hh:mm:ss.zzz");
    std::cerr << cell.toStdString() << ", run " << run + 1 << " (" << startedAt.toString(format).toStdString() << "–"
              << wallClock().toString(format).toStdString() << "), miss: " << what.toStdString() << std::endl;
}
