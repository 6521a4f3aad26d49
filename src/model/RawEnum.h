#pragma once

#include "base/Json.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

// Enumerations of the stored records are written as raw texts equal to their
// case names. Each one specialises RawEnumCases with its cases in declaration
// order; the functions below and the JSON serializer then work for all of them.
//
//   template<> struct RawEnumCases<TriggerMode> {
//       static constexpr std::array cases{RawCase{TriggerMode::Immediate, "immediate"}, ...};
//   };
template<typename E>
struct RawCase
{
    E value;
    const char *raw;
};

// Spelled out for compilers without deduction for aggregates (clang before 17).
template<typename E>
RawCase(E, const char *) -> RawCase<E>;

template<typename E>
struct RawEnumCases;

template<typename E>
concept RawEnum = std::is_enum_v<E> && requires { RawEnumCases<E>::cases; };

template<RawEnum E>
QString rawValue(E value)
{
    for (const auto &entry : RawEnumCases<E>::cases) {
        if (entry.value == value)
            return QString::fromLatin1(entry.raw);
    }
    return {};
}

// Exact, case-sensitive comparison; no value for any other text.
template<RawEnum E>
std::optional<E> fromRawValue(QStringView text)
{
    for (const auto &entry : RawEnumCases<E>::cases) {
        if (text == QLatin1StringView(entry.raw))
            return entry.value;
    }
    return std::nullopt;
}

template<RawEnum E>
QList<E> allCases()
{
    QList<E> cases;
    for (const auto &entry : RawEnumCases<E>::cases)
        cases.append(entry.value);
    return cases;
}

namespace nlohmann {

// The strict JSON form: the bare raw text; an unknown or differently cased
// text is a decoding error.
template<RawEnum E>
struct adl_serializer<E>
{
    static void to_json(json &j, E value) { j = rawValue(value).toStdString(); }

    static void from_json(const json &j, E &value)
    {
        const QString text = j.get<QString>();
        const std::optional<E> decoded = fromRawValue<E>(text);
        if (!decoded)
            throw JsonDecodeError("unknown value \"" + text.toStdString() + "\"");
        value = *decoded;
    }
};

} // namespace nlohmann
