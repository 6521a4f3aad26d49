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
        QString joint = m_lastCharacter;
        joint += piece;
        m_count += Graphemes::count(joint) - (m_lastCharacter.isEmpty() ? 0 : 1);
        m_lastCharacter = Graphemes::suffix(joint, 1).toString();
        m_text += piece;
    }

    const QString &text() const { return m_text; }
    qsizetype count() const { return m_count; }

private:
    QString m_text;
    QString m_lastCharacter;
    qsizetype m_count = 0;
};
