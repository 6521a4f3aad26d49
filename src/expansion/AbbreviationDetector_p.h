#pragma once

#include "expansion/AbbreviationDetector.h"

#include "base/Graphemes.h"

#include <QStringView>

// The typing buffer seen as characters (grapheme clusters), each addressed
// by its index; made once per keystroke. Text whose every UTF-16 unit is a
// character, as typing mostly is (the buffer knows), needs no list of where
// each starts.
struct AbbreviationDetector::Characters
{
    Characters(QStringView buffer, bool isOneUnitEach)
        : text(buffer)
        , m_isOneUnitEach(isOneUnitEach)
        , m_starts(m_isOneUnitEach ? QList<qsizetype>() : Graphemes::boundaries(buffer))
    { }

    qsizetype size() const { return m_isOneUnitEach ? text.size() : m_starts.size() - 1; }
    // The UTF-16 index where character `index` starts; size() gives the end.
    qsizetype start(qsizetype index) const { return m_isOneUnitEach ? index : m_starts[index]; }
    QStringView at(qsizetype index) const { return range(index, index + 1); }
    // Characters [from, to).
    QStringView range(qsizetype from, qsizetype to) const { return text.sliced(start(from), start(to) - start(from)); }

    QStringView text;

private:
    bool m_isOneUnitEach;
    QList<qsizetype> m_starts;
};
