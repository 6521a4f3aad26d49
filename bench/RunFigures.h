#pragma once

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include <malloc.h>

// The figures that the desktop benchmarks report over their runs.
namespace RunFigures {

inline double milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// A kilobyte field of a process's /proc status ("VmRSS", "VmHWM", "RssAnon"),
// this process's by default; 0 where it cannot be read.
inline long statusKilobytes(const QByteArray &field, qint64 processId = 0)
{
    QFile status(processId ? QStringLiteral("/proc/%1/status").arg(processId) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').constFirst().toLong();
    }
    return 0;
}

// This process's resident memory.
inline long residentKilobytes()
{
    return statusKilobytes("VmRSS");
}

// Resident memory as megabytes: all of it, and the part no other process
// can share (the heap and other anonymous pages, without the pages of the
// program's files and libraries).
inline double residentMegabytes(qint64 processId = 0)
{
    return double(statusKilobytes("VmRSS", processId)) / 1024;
}

inline double privateResidentMegabytes(qint64 processId = 0)
{
    return double(statusKilobytes("RssAnon", processId)) / 1024;
}

// The most memory `work` adds to this process: freed heap goes back first
// and the kernel's peak mark is reset to the present, so that earlier work
// neither hides nor inflates it. -1 where the kernel offers no peak reset.
inline double peakMegabytesOf(const std::function<void()> &work)
{
    malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        return -1;
    clearRefs.close();
    const long before = residentKilobytes();
    work();
    return double(statusKilobytes("VmHWM") - before) / 1024.0;
}

} // namespace RunFigures
