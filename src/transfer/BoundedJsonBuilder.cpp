#include "transfer/BoundedJsonBuilder.h"

#include "transfer/ImportLimits.h"

#include <algorithm>

Json BoundedJsonBuilder::takeDocument()
{
    m_values = 0;
    return std::exchange(m_document, Json());
}

bool BoundedJsonBuilder::key(string_t &name)
{
    if (m_keys == Keys::Counted && !countCharacters(name))
        return false;
    m_key = std::move(name);
    return true;
}

// Characters, not bytes: the bytes after the first of a UTF-8 sequence are
// left out.
bool BoundedJsonBuilder::countCharacters(const string_t &text)
{
    m_characters += std::count_if(text.cbegin(), text.cend(), [](char byte) { return (byte & 0xC0) != 0x80; });
    return m_characters <= ImportLimits::maxContentCharacters || halt(Stop::TooManyCharacters);
}

// Puts the value into the innermost open container, or makes it the
// document; a later duplicate key wins, as in any JSON reader here.
Json *BoundedJsonBuilder::place(Json value)
{
    if (m_open.empty()) {
        m_document = std::move(value);
        return &m_document;
    }
    Json &parent = *m_open.back();
    if (parent.is_object())
        return &(parent[m_key] = std::move(value));
    parent.push_back(std::move(value));
    return &parent.back();
}

bool BoundedJsonBuilder::add(Json value)
{
    if (++m_values > ImportLimits::maxNodes)
        return halt(Stop::TooManyValues);
    place(std::move(value));
    return true;
}

// Only the open containers are pointed to: values are added to the innermost
// alone, so its ancestors never move.
bool BoundedJsonBuilder::open(Json container)
{
    if (m_enclosingDepth + qsizetype(m_open.size()) >= ImportLimits::maxNesting)
        return halt(Stop::TooDeep);
    if (++m_values > ImportLimits::maxNodes)
        return halt(Stop::TooManyValues);
    m_open.push_back(place(std::move(container)));
    return true;
}

bool BoundedJsonBuilder::close()
{
    m_open.pop_back();
    return true;
}
