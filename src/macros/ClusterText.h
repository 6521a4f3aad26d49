#pragma once

#include "base/Graphemes.h"

#include <QList>
#include <QStringView>

// A text seen as its characters (grapheme clusters), with the UTF-16 start of
// each, so that runs of characters can be cut out without copying them one
// by one. The text must outlive it.
struct ClusterText
{
    explicit ClusterText(QStringView text)
        : text(text)
        , starts(Graphemes::boundaries(text))
    { }
    // A view of a temporary would dangle.
    explicit ClusterText(QString &&) = delete;

    QStringView text;
    QList<qsizetype> starts; // cluster starts followed by text.size()

    qsizetype count() const { return starts.size() - 1; }
    QStringView at(qsizetype index) const { return span(index, index + 1); }
    QStringView span(qsizetype first, qsizetype end) const
    {
        return text.sliced(starts[first], starts[end] - starts[first]);
    }
};
