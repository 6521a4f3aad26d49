#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// What the application calls a "character" is an extended grapheme cluster:
// "é" written as e + U+0301, a flag, or a family emoji each count as one.
// Offsets in grapheme clusters are what macro ranges, cursor positions and
// abbreviation lengths are measured in; QString indices are UTF-16 units.
namespace Graphemes {

qsizetype count(QStringView text);

// Whether every UTF-16 unit of text is a character of its own: all below
// U+0300, where nothing extends or joins its neighbour, and no CR that could
// pair with an LF. Most typed text is.
bool isOneUnitEach(QStringView text);

// The UTF-16 index at which each cluster starts, followed by text.size().
// Always holds at least one element (0 for an empty text).
QList<qsizetype> boundaries(QStringView text);

// The clusters themselves, in order.
QList<QStringView> split(QStringView text);

// The UTF-16 index where cluster `graphemeOffset` starts; an offset at or past
// the end gives text.size(), a negative one gives 0.
qsizetype indexOfOffset(QStringView text, qsizetype graphemeOffset);

// The number of whole clusters that start before `index`; an index inside a
// cluster counts that cluster as not yet passed.
qsizetype offsetOfIndex(QStringView text, qsizetype index);

// The last `graphemeCount` clusters of text (all of it when it is shorter).
QStringView suffix(QStringView text, qsizetype graphemeCount);

} // namespace Graphemes
