#pragma once

#include <QString>
#include <QStringView>

// The last characters (grapheme clusters) typed, at most `limit` of them:
// the oldest go as new ones come. It keeps track, key by key, of whether
// every UTF-16 unit of it is a character of its own (Graphemes::
// isOneUnitEach()), as typing mostly is: then a key costs no look at the
// whole text, neither to trim it nor to split it into characters.
class TypedBuffer
{
public:
    explicit TypedBuffer(qsizetype limit)
        : m_limit(limit)
    { }

    void append(QStringView typed);
    // Takes off the last character.
    void chopCharacter();
    void clear();

    const QString &text() const { return m_text; }
    bool isOneUnitEach() const { return m_isOneUnitEach; }

private:
    qsizetype m_limit;
    QString m_text;
    bool m_isOneUnitEach = true;
};
