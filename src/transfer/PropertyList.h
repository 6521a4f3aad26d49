#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <variant>
#include <vector>

class PropertyList;

// A dictionary of a property list: keys in document order, a later duplicate
// key shadowing an earlier one on lookup.
class PropertyListDictionary
{
public:
    void insert(QString key, PropertyList value);
    const PropertyList *value(QStringView key) const;
    qsizetype size() const { return qsizetype(m_keys.size()); }
    const QString &keyAt(qsizetype index) const { return m_keys[size_t(index)]; }
    const PropertyList &valueAt(qsizetype index) const;

    bool operator==(const PropertyListDictionary &other) const;

private:
    std::vector<QString> m_keys;
    std::vector<PropertyList> m_values;
};

// One value of a property list. Booleans and integers stay distinct kinds, as
// the formats keep them.
class PropertyList
{
public:
    using Array = std::vector<PropertyList>;
    using Dictionary = PropertyListDictionary;
    struct Integer
    {
        qint64 value = 0;
        bool operator==(const Integer &) const = default;
    };

    PropertyList() = default;
    PropertyList(QString text)
        : m_value(std::move(text))
    { }
    PropertyList(bool flag)
        : m_value(flag)
    { }
    PropertyList(Integer number)
        : m_value(number)
    { }
    PropertyList(double number)
        : m_value(number)
    { }
    PropertyList(QDateTime date)
        : m_value(std::move(date))
    { }
    PropertyList(QByteArray data)
        : m_value(std::move(data))
    { }
    PropertyList(Array array)
        : m_value(std::move(array))
    { }
    PropertyList(Dictionary dictionary)
        : m_value(std::move(dictionary))
    { }

    const QString *string() const { return std::get_if<QString>(&m_value); }
    const bool *boolean() const { return std::get_if<bool>(&m_value); }
    const Integer *integer() const { return std::get_if<Integer>(&m_value); }
    const double *real() const { return std::get_if<double>(&m_value); }
    const QDateTime *date() const { return std::get_if<QDateTime>(&m_value); }
    const QByteArray *data() const { return std::get_if<QByteArray>(&m_value); }
    const Array *array() const { return std::get_if<Array>(&m_value); }
    const Dictionary *dictionary() const { return std::get_if<Dictionary>(&m_value); }

    bool operator==(const PropertyList &other) const;

private:
    std::variant<QString, bool, Integer, double, QDateTime, QByteArray, Array, Dictionary> m_value;
};
