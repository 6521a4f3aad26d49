#pragma once

#include "macros/MacroType.h"
#include "model/RawEnum.h"

#include <QString>

#include <array>
#include <cstddef>

// The guided macro builder's vocabulary. Raw values are the words the
// generated macro text carries; display names are what its pickers show.
// Every enumeration lists its cases in picker order.

enum class MacroBuilderKind { TextInput, SelectDropdown, OptionalSection, DateMath, Conditional, AiPrompt, Utility };
enum class DateMacroBase { Date, Time, Now, Today, Tomorrow, Yesterday };
enum class DateOffsetDirection { Add, Subtract };
enum class DateFormatPreset { DefaultFormat, Short, Medium, Long, Iso, Custom };
enum class ConditionalOperator {
    Equals,
    NotEquals,
    CaseInsensitiveEquals,
    Contains,
    MatchesRegex,
    InList,
    GreaterThan,
    GreaterThanOrEqual,
    LessThan,
    LessThanOrEqual,
    IsTruthy,
    IsFalsy
};
// Linux has no system model, so the builder offers only the local server.
enum class AIProviderOverrideOption { DefaultProvider, Ollama };
enum class UtilityMacroKind { Cursor, Clipboard, SelectedText, Keystroke, NestedSnippet, RandomNumber, Uuid };
enum class KeystrokeOption { Tab, ReturnKey, Escape, Space, Delete, Up, Down, Left, Right };

template <> struct RawEnumCases<MacroBuilderKind>
{
    using K = MacroBuilderKind;
    static constexpr std::array cases {
        RawCase {K::TextInput, "textInput"},
        RawCase {K::SelectDropdown, "selectDropdown"},
        RawCase {K::OptionalSection, "optionalSection"},
        RawCase {K::DateMath, "dateMath"},
        RawCase {K::Conditional, "conditional"},
        RawCase {K::AiPrompt, "aiPrompt"},
        RawCase {K::Utility, "utility"},
    };
};

template <> struct RawEnumCases<DateMacroBase>
{
    using B = DateMacroBase;
    static constexpr std::array cases {
        RawCase {B::Date, "date"},
        RawCase {B::Time, "time"},
        RawCase {B::Now, "now"},
        RawCase {B::Today, "today"},
        RawCase {B::Tomorrow, "tomorrow"},
        RawCase {B::Yesterday, "yesterday"},
    };
};

template <> struct RawEnumCases<DateOffsetDirection>
{
    static constexpr std::array cases {
        RawCase {DateOffsetDirection::Add, "+"},
        RawCase {DateOffsetDirection::Subtract, "-"},
    };
};

template <> struct RawEnumCases<DateFormatPreset>
{
    using P = DateFormatPreset;
    static constexpr std::array cases {
        RawCase {P::DefaultFormat, "defaultFormat"},
        RawCase {P::Short, "short"},
        RawCase {P::Medium, "medium"},
        RawCase {P::Long, "long"},
        RawCase {P::Iso, "iso"},
        RawCase {P::Custom, "custom"},
    };
};

template <> struct RawEnumCases<ConditionalOperator>
{
    using O = ConditionalOperator;
    static constexpr std::array cases {
        RawCase {O::Equals, "=="},
        RawCase {O::NotEquals, "!="},
        RawCase {O::CaseInsensitiveEquals, "~="},
        RawCase {O::Contains, "CONTAINS"},
        RawCase {O::MatchesRegex, "=~"},
        RawCase {O::InList, "IN"},
        RawCase {O::GreaterThan, ">"},
        RawCase {O::GreaterThanOrEqual, ">="},
        RawCase {O::LessThan, "<"},
        RawCase {O::LessThanOrEqual, "<="},
        RawCase {O::IsTruthy, "truthy"},
        RawCase {O::IsFalsy, "falsy"},
    };
};

template <> struct RawEnumCases<AIProviderOverrideOption>
{
    using A = AIProviderOverrideOption;
    static constexpr std::array cases {
        RawCase {A::DefaultProvider, ""},
        RawCase {A::Ollama, "ollama"},
    };
};

template <> struct RawEnumCases<UtilityMacroKind>
{
    using U = UtilityMacroKind;
    static constexpr std::array cases {
        RawCase {U::Cursor, "cursor"},
        RawCase {U::Clipboard, "clipboard"},
        RawCase {U::SelectedText, "selectedText"},
        RawCase {U::Keystroke, "keystroke"},
        RawCase {U::NestedSnippet, "nestedSnippet"},
        RawCase {U::RandomNumber, "randomNumber"},
        RawCase {U::Uuid, "uuid"},
    };
};

template <> struct RawEnumCases<KeystrokeOption>
{
    using K = KeystrokeOption;
    static constexpr std::array cases {
        RawCase {K::Tab, "tab"},
        RawCase {K::ReturnKey, "return"},
        RawCase {K::Escape, "escape"},
        RawCase {K::Space, "space"},
        RawCase {K::Delete, "delete"},
        RawCase {K::Up, "up"},
        RawCase {K::Down, "down"},
        RawCase {K::Left, "left"},
        RawCase {K::Right, "right"},
    };
};

// The builder's display names, in case order. Specialised below for every
// enumeration its pickers list.
template <typename E> struct BuilderDisplayNames;

template <typename E>
concept BuilderEnum = RawEnum<E> && requires
{
    BuilderDisplayNames<E>::names;
} && BuilderDisplayNames<E>::names.size() == RawEnumCases<E>::cases.size();

template <BuilderEnum E> QString displayName(E value)
{
    return QString::fromUtf8(BuilderDisplayNames<E>::names[std::size_t(value)]);
}

template <> struct BuilderDisplayNames<DateMacroBase>
{
    static constexpr std::array names {
        "Date (Supports +/- Offset)", "Current Time", "Current Date & Time", "Today", "Tomorrow", "Yesterday"};
};

template <> struct BuilderDisplayNames<DateOffsetDirection>
{
    static constexpr std::array names {"In the future (+)", "In the past (-)"};
};

template <> struct BuilderDisplayNames<DateOffsetUnit>
{
    static constexpr std::array names {"Days (d)", "Weeks (w)", "Months (m)", "Years (y)", "Hours (H)", "Minutes (M)"};
};

template <> struct BuilderDisplayNames<DateFormatPreset>
{
    static constexpr std::array names {"Default", "Short (Localized)", "Medium (Localized)", "Long (Localized)",
        "ISO 8601 (YYYY-MM-DD)", "Custom Format..."};
};

template <> struct BuilderDisplayNames<ConditionalOperator>
{
    static constexpr std::array names {
        "Equals (==)",
        "Does Not Equal (!=)",
        "Equals Ignore Case (~=)",
        "Contains (CONTAINS)",
        "Matches Regex (=~)",
        "Is One Of (IN)",
        "Greater Than (>)",
        "At Least (>=)",
        "Less Than (<)",
        "At Most (<=)",
        "Is Checked / Non-Empty",
        "Is Unchecked / Empty (!)",
    };
};

template <> struct BuilderDisplayNames<AIProviderOverrideOption>
{
    static constexpr std::array names {"Use Preferences Default", "Local Ollama"};
};

template <> struct BuilderDisplayNames<UtilityMacroKind>
{
    static constexpr std::array names {
        "Place Cursor Here ({{cursor}})",
        "Clipboard Content ({{clipboard}})",
        "Selected Text ({{selected}})",
        "Simulate Keystroke ({{key:...}})",
        "Nested Snippet ({{snippet:...}})",
        "Random Number ({{random:...}})",
        "Unique ID ({{uuid}})",
    };
};

template <> struct BuilderDisplayNames<KeystrokeOption>
{
    static constexpr std::array names {"Tab", "Return / Enter", "Escape", "Space", "Delete / Backspace", "Up Arrow",
        "Down Arrow", "Left Arrow", "Right Arrow"};
};

// The kind picker shows a title and a symbol; the header adds the subtitle.
// Symbol names are the original design's; the popover maps them to icons.
QString title(MacroBuilderKind kind);
QString symbolName(MacroBuilderKind kind);
QString subtitle(MacroBuilderKind kind);

// The provider word an AI macro names; empty for the preferences' default.
inline QString providerParameter(AIProviderOverrideOption option)
{
    return rawValue(option);
}
