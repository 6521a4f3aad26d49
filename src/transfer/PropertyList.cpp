#include "transfer/PropertyList.h"

void PropertyListDictionary::insert(QString key, PropertyList value)
{
    m_keys.push_back(std::move(key));
    m_values.push_back(std::move(value));
}

const PropertyList *PropertyListDictionary::value(QStringView key) const
{
    for (size_t index = m_keys.size(); index-- > 0;) {
        if (m_keys[index] == key)
            return &m_values[index];
    }
    return nullptr;
}

const PropertyList &PropertyListDictionary::valueAt(qsizetype index) const
{
    return m_values[size_t(index)];
}

bool PropertyListDictionary::operator==(const PropertyListDictionary &other) const
{
    return m_keys == other.m_keys && m_values == other.m_values;
}

bool PropertyList::operator==(const PropertyList &other) const
{
    return m_value == other.m_value;
}
