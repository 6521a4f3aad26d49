#pragma once

#include <QStringView>

#include <vector>

// The last characters (grapheme clusters) typed, at most `limit` of them:
// the oldest go as new ones come. It keeps track, key by key, of whether
// every UTF-16 unit of it is a character of its own (Graphemes::
// isOneUnitEach()), as typing mostly is: then a key costs no look at the
// whole text, neither to trim it nor to split it into characters.
//
// The units sit in a store twice the limit long: the oldest go by moving
// where the text starts, and the text is moved back to the front of the
// store only when a key would run past its end, once per `limit` keys.
class TypedBuffer
{
public:
    explicit TypedBuffer(qsizetype limit);

    void append(QStringView typed);
    // Takes off the last character.
    void chopCharacter();
    void clear();

    // Valid until the next change.
    QStringView text() const { return QStringView(m_units.data() + m_start, m_end - m_start); }
    bool isOneUnitEach() const { return m_isOneUnitEach; }

private:
    void makeRoomFor(qsizetype units);

    qsizetype m_limit;
    std::vector<char16_t> m_units;
    // The text is m_units[m_start, m_end).
    qsizetype m_start = 0;
    qsizetype m_end = 0;
    bool m_isOneUnitEach = true;
};
