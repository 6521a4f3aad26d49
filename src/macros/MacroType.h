#pragma once

#include "model/RawEnum.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

enum class DateOffsetUnit { Days, Weeks, Months, Years, Hours, Minutes };

// Single letters, case-sensitive: "m" is months and "M" minutes.
template<>
struct RawEnumCases<DateOffsetUnit>
{
    static constexpr std::array cases{
        RawCase{DateOffsetUnit::Days, "d"},   RawCase{DateOffsetUnit::Weeks, "w"}, RawCase{DateOffsetUnit::Months, "m"},
        RawCase{DateOffsetUnit::Years, "y"},  RawCase{DateOffsetUnit::Hours, "H"}, RawCase{DateOffsetUnit::Minutes, "M"},
    };
};

struct DateOffset
{
    qint64 value = 0;
    DateOffsetUnit unit = DateOffsetUnit::Days;

    bool operator==(const DateOffset &) const = default;
};

// One struct per macro kind, each carrying the arguments the macro was written
// with. An optional field is absent when the macro does not give it.
namespace Macro {

struct Date
{
    std::optional<QString> format;
    std::optional<DateOffset> offset;
    bool operator==(const Date &) const = default;
};

struct Time
{
    std::optional<QString> format;
    bool operator==(const Time &) const = default;
};

struct Input
{
    std::optional<QString> name;
    std::optional<QString> defaultValue;
    std::optional<qint64> width;
    bool operator==(const Input &) const = default;
};

struct Textarea
{
    std::optional<QString> name;
    std::optional<QString> defaultValue;
    std::optional<qint64> rows;
    std::optional<qint64> cols;
    bool operator==(const Textarea &) const = default;
};

struct Select
{
    std::optional<QString> name;
    QList<QString> options;
    std::optional<QString> defaultValue;
    bool operator==(const Select &) const = default;
};

struct Optional
{
    std::optional<QString> name;
    bool defaultEnabled = false;
    bool operator==(const Optional &) const = default;
};

struct ConditionalIf
{
    QString condition;
    bool operator==(const ConditionalIf &) const = default;
};

struct ConditionalElseIf
{
    QString condition;
    bool operator==(const ConditionalElseIf &) const = default;
};

struct Ai
{
    QString prompt;
    std::optional<QString> provider;
    std::optional<QString> model;
    bool operator==(const Ai &) const = default;
};

struct Key
{
    QString keyName;
    bool operator==(const Key &) const = default;
};

struct Snippet
{
    QString abbreviation;
    bool operator==(const Snippet &) const = default;
};

// The relative-day words and "now" share one shape: an optional format.
template<int Tag>
struct FormattedDay
{
    std::optional<QString> format;
    bool operator==(const FormattedDay &) const = default;
};
using Today = FormattedDay<0>;
using Tomorrow = FormattedDay<1>;
using Yesterday = FormattedDay<2>;
using Now = FormattedDay<3>;

struct Javascript
{
    QString code;
    bool operator==(const Javascript &) const = default;
};

// A number between min and max, or, when `options` is not empty, one of those
// texts. The extreme inverted pair (min = max of qint64, max = its min) marks
// an argument the parser could not read; see MacroParser::parseRandom.
struct Random
{
    qint64 min = 0;
    qint64 max = 100;
    QList<QString> options = {};
    bool operator==(const Random &) const = default;
};

template<int Tag>
struct Bare
{
    bool operator==(const Bare &) const = default;
};
using Clipboard = Bare<0>;
using SelectedText = Bare<1>;
using Cursor = Bare<2>;
using OptionalEnd = Bare<3>;
using ConditionalElse = Bare<4>;
using ConditionalEnd = Bare<5>;
using Uuid = Bare<6>;

} // namespace Macro

// The 24 macro kinds in their fixed order; equal when the same kind with equal
// arguments.
using MacroType = std::variant<Macro::Date, Macro::Time, Macro::Input, Macro::Textarea, Macro::Select, Macro::Optional,
                               Macro::ConditionalIf, Macro::ConditionalElseIf, Macro::Ai, Macro::Key, Macro::Snippet,
                               Macro::Today, Macro::Tomorrow, Macro::Yesterday, Macro::Now, Macro::Javascript,
                               Macro::Random, Macro::Clipboard, Macro::SelectedText, Macro::Cursor, Macro::OptionalEnd,
                               Macro::ConditionalElse, Macro::ConditionalEnd, Macro::Uuid>;

static_assert(std::variant_size_v<MacroType> == 24);

// The macros that ask the user for a value in the fill-in panel.
inline bool isFillInMacro(const MacroType &type)
{
    return std::holds_alternative<Macro::Input>(type) || std::holds_alternative<Macro::Textarea>(type)
        || std::holds_alternative<Macro::Select>(type) || std::holds_alternative<Macro::Optional>(type);
}

// The field name a fill-in macro was written with; none for an unnamed field
// and for every other macro.
inline std::optional<QString> fillInFieldName(const MacroType &type)
{
    if (const auto *input = std::get_if<Macro::Input>(&type))
        return input->name;
    if (const auto *textarea = std::get_if<Macro::Textarea>(&type))
        return textarea->name;
    if (const auto *select = std::get_if<Macro::Select>(&type))
        return select->name;
    if (const auto *optional = std::get_if<Macro::Optional>(&type))
        return optional->name;
    return std::nullopt;
}
