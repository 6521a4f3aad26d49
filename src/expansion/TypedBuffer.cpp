#include "expansion/TypedBuffer.h"

#include "base/Graphemes.h"

// Whether each unit is a character of its own is a property of each unit
// alone: text added keeps it only if it has it too, text taken away cannot
// lose it, and only text that lacks it is looked at again.

void TypedBuffer::append(QStringView typed)
{
    m_text += typed;
    m_isOneUnitEach = m_isOneUnitEach && Graphemes::isOneUnitEach(typed);
    // Fewer UTF-16 units than the limit are fewer characters too.
    if (m_text.size() <= m_limit)
        return;
    // Trimmed in place: once full, the buffer is trimmed on every key.
    const qsizetype kept = m_isOneUnitEach ? m_limit : Graphemes::suffix(m_text, m_limit).size();
    m_text.remove(0, m_text.size() - kept);
    if (!m_isOneUnitEach)
        m_isOneUnitEach = Graphemes::isOneUnitEach(m_text);
}

void TypedBuffer::chopCharacter()
{
    if (m_isOneUnitEach) {
        m_text.chop(1);
        return;
    }
    m_text.chop(Graphemes::suffix(m_text, 1).size());
    m_isOneUnitEach = Graphemes::isOneUnitEach(m_text);
}

void TypedBuffer::clear()
{
    m_text.clear();
    m_isOneUnitEach = true;
}
