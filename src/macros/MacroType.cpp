#include "macros/MacroType.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<DateOffsetUnit, char16_t>, 6> unitLetters{{
    {DateOffsetUnit::Days, u'd'},
    {DateOffsetUnit::Weeks, u'w'},
    {DateOffsetUnit::Months, u'm'},
    {DateOffsetUnit::Years, u'y'},
    {DateOffsetUnit::Hours, u'H'},
    {DateOffsetUnit::Minutes, u'M'},
}};

} // namespace

std::optional<DateOffsetUnit> dateOffsetUnitFromRaw(QStringView raw)
{
    for (const auto &[unit, letter] : unitLetters) {
        if (raw.size() == 1 && raw.front() == letter)
            return unit;
    }
    return std::nullopt;
}

QString rawValue(DateOffsetUnit unit)
{
    for (const auto &[candidate, letter] : unitLetters) {
        if (candidate == unit)
            return QString(QChar(letter));
    }
    return {};
}
