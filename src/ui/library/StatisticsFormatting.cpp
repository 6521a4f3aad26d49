#include "ui/library/StatisticsFormatting.h"

#include <array>
#include <charconv>

namespace StatisticsFormatting {

namespace {

// printf's "%.Nf" without the C locale Qt installs, which may write a comma.
QString fixed(double value, int decimals)
{
    std::array<char, 64> buffer {};
    const auto written
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buffer.data(), written.ptr - buffer.data());
}

constexpr double keystrokesPerMinute = 200.0;

} // namespace

QString formatNumber(qint64 count)
{
    if (count < 1000)
        return QString::number(count);
    if (count < 1000000)
        return fixed(double(count) / 1000.0, 1) + u'K';
    return fixed(double(count) / 1000000.0, 1) + u'M';
}

QString formatTimeSaved(qint64 keystrokes)
{
    const double minutes = double(keystrokes) / keystrokesPerMinute;
    if (minutes >= 60.0)
        return fixed(minutes / 60.0, 1) + QStringLiteral(" hrs");
    if (minutes >= 1.0)
        return fixed(minutes, 0) + QStringLiteral(" min");
    return QStringLiteral("<1 min");
}

int usagePercent(qint64 used, qint64 total)
{
    if (total < 1)
        return 0;
    return int(used * 100 / total);
}

QString averageUses(qint64 totalUses, qint64 usedSnippets)
{
    return fixed(usedSnippets < 1 ? 0.0 : double(totalUses) / double(usedSnippets), 1);
}

} // namespace StatisticsFormatting
