#pragma once

#include <QString>
#include <QtGlobal>

// The figures of the statistics dialog as text. No locale applies: the
// decimal separator is always a point, as the cards show it everywhere.
namespace StatisticsFormatting {

// Keystrokes saved: 999, then "1.0K" up to "1000.0K", then "1.0M".
QString formatNumber(qint64 count);

// Typing time the keystrokes stand for at 200 keystrokes a minute: "<1 min",
// "2 min" (whole minutes, ties to even), "1.0 hrs".
QString formatTimeSaved(qint64 keystrokes);

// The share of snippets ever used, in whole percent rounded down; 0 for an
// empty library. Counted in integers, so 29 of 100 reads 29.
int usagePercent(qint64 used, qint64 total);

// Expansions per used snippet with one decimal; "0.0" when none was used.
QString averageUses(qint64 totalUses, qint64 usedSnippets);

} // namespace StatisticsFormatting
