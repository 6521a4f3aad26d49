#include "expansion/TypedBuffer.h"

#include "base/Graphemes.h"
#include "base/KeyPath.h"

#include <algorithm>

// Whether each unit is a character of its own is a property of each unit
// alone: text added keeps it only if it has it too, text taken away cannot
// lose it, and only text that lacks it is looked at again.

TypedBuffer::TypedBuffer(qsizetype limit)
    : m_limit(limit)
    , m_units(2 * limit)
{ }

VERBATIX_KEY_PATH void TypedBuffer::append(QStringView typed)
{
    if (qsizetype(m_units.size()) - m_end < typed.size())
        makeRoomFor(typed.size());
    std::copy(typed.utf16(), typed.utf16() + typed.size(), m_units.begin() + m_end);
    m_end += typed.size();
    m_isOneUnitEach = m_isOneUnitEach && Graphemes::isOneUnitEach(typed);
    // Fewer UTF-16 units than the limit are fewer characters too.
    if (m_end - m_start <= m_limit)
        return;
    m_start = m_end - (m_isOneUnitEach ? m_limit : Graphemes::suffix(text(), m_limit).size());
    if (!m_isOneUnitEach)
        m_isOneUnitEach = Graphemes::isOneUnitEach(text());
}

void TypedBuffer::makeRoomFor(qsizetype units)
{
    std::copy(m_units.begin() + m_start, m_units.begin() + m_end, m_units.begin());
    m_end -= m_start;
    m_start = 0;
    // Only a key longer than the store's slack grows it.
    if (qsizetype(m_units.size()) - m_end < units)
        m_units.resize(m_end + units + m_limit);
}

void TypedBuffer::chopCharacter()
{
    if (m_isOneUnitEach) {
        m_end = std::max(m_start, m_end - 1);
        return;
    }
    m_end -= Graphemes::suffix(text(), 1).size();
    m_isOneUnitEach = Graphemes::isOneUnitEach(text());
}

void TypedBuffer::clear()
{
    m_start = 0;
    m_end = 0;
    m_isOneUnitEach = true;
}
