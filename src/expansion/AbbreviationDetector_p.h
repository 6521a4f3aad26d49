#pragma once

#include "expansion/AbbreviationDetector.h"

#include "base/Graphemes.h"

#include <QStringView>

// The typing buffer seen as characters (grapheme clusters), each addressed
// by its index; made once per keystroke.
struct AbbreviationDetector::Characters
{
    explicit Characters(QStringView buffer)
        : text(buffer)
        , starts(Graphemes::boundaries(buffer))
    { }

    qsizetype size() const { return starts.size() - 1; }
    QStringView at(qsizetype index) const { return range(index, index + 1); }
    // Characters [from, to).
    QStringView range(qsizetype from, qsizetype to) const
    {
        return text.sliced(starts[from], starts[to] - starts[from]);
    }

    QStringView text;
    QList<qsizetype> starts;
};
