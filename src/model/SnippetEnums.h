#pragma once

#include "model/RawEnum.h"

// The per-snippet options, stored by their raw texts (the case names).

enum class ContentType { PlainText, RichText, Markdown, Code, JavaScript, Image };

// Expand as soon as the abbreviation is typed, only after a delimiter, or
// only on an explicit request (shortcut, Quick Search, menu).
enum class TriggerMode { Immediate, Delimiter, Manual };

// On a snippet, Auto means no choice of its own: its groups or the settings decide.
enum class CaseSensitivity { Sensitive, Insensitive, Auto };

enum class AbbreviationMatchType { Exact, Regex };

// Every application, only the filtered ones, or all but the filtered ones.
enum class AppFilterMode { All, Whitelist, Blacklist };

template<>
struct RawEnumCases<ContentType>
{
    static constexpr std::array cases{
        RawCase{ContentType::PlainText, "plainText"}, RawCase{ContentType::RichText, "richText"},
        RawCase{ContentType::Markdown, "markdown"},   RawCase{ContentType::Code, "code"},
        RawCase{ContentType::JavaScript, "javaScript"}, RawCase{ContentType::Image, "image"},
    };
};

template<>
struct RawEnumCases<TriggerMode>
{
    static constexpr std::array cases{
        RawCase{TriggerMode::Immediate, "immediate"},
        RawCase{TriggerMode::Delimiter, "delimiter"},
        RawCase{TriggerMode::Manual, "manual"},
    };
};

template<>
struct RawEnumCases<CaseSensitivity>
{
    static constexpr std::array cases{
        RawCase{CaseSensitivity::Sensitive, "sensitive"},
        RawCase{CaseSensitivity::Insensitive, "insensitive"},
        RawCase{CaseSensitivity::Auto, "auto"},
    };
};

template<>
struct RawEnumCases<AbbreviationMatchType>
{
    static constexpr std::array cases{
        RawCase{AbbreviationMatchType::Exact, "exact"},
        RawCase{AbbreviationMatchType::Regex, "regex"},
    };
};

template<>
struct RawEnumCases<AppFilterMode>
{
    static constexpr std::array cases{
        RawCase{AppFilterMode::All, "all"},
        RawCase{AppFilterMode::Whitelist, "whitelist"},
        RawCase{AppFilterMode::Blacklist, "blacklist"},
    };
};
