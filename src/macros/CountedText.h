#pragma once

#include "base/Graphemes.h"

#include <QString>
#include <QStringView>

// A text being assembled piece by piece, with its length in characters
// (grapheme clusters) kept current without counting the whole text again:
// only the last character is looked at again, since a piece that begins with
// a combining mark or a joiner merges with it.
class CountedText final
{
public:
    void append(QStringView piece)
    {
        if (piece.isEmpty())
            return;
        if (m_text.isEmpty()) {
            m_count = Graphemes::count(piece);
        } else {
            QString joint = Graphemes::suffix(m_text, 1).toString();
            joint += piece;
            m_count += Graphemes::count(joint) - 1;
        }
        m_text += piece;
    }

    const QString &text() const { return m_text; }
    qsizetype count() const { return m_count; }

private:
    QString m_text;
    qsizetype m_count = 0;
};
