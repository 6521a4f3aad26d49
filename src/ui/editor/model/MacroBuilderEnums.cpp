#include "ui/editor/model/MacroBuilderEnums.h"

namespace {

struct KindTexts
{
    const char *title;
    const char *symbolName;
    const char *subtitle;
};

constexpr std::array<KindTexts, 7> kindTexts {{
    {"Text Input", "character.cursor.ibeam", "Prompt for single-line or multi-line text during expansion"},
    {"Select Dropdown", "list.bullet.rectangle", "Choose from a preset dropdown menu during expansion"},
    {"Optional Section", "checkmark.square", "Toggle a block of text on or off with a checkbox"},
    {"Date & Time", "calendar.badge.clock", "Insert formatted dates, times, or relative date offsets"},
    {"Conditional (If/Else)", "arrow.triangle.branch", "Branch output based on a fill-in variable's value"},
    {"AI Prompt", "sparkles", "Generate text locally with your Ollama model"},
    {"Utilities & Keys", "wrench.and.screwdriver",
        "Insert clipboard, selection, cursor, keystrokes, or nested snippets"},
}};

static_assert(kindTexts.size() == RawEnumCases<MacroBuilderKind>::cases.size());

const KindTexts &textsOf(MacroBuilderKind kind)
{
    return kindTexts[std::size_t(kind)];
}

} // namespace

QString title(MacroBuilderKind kind)
{
    return QString::fromUtf8(textsOf(kind).title);
}

QString symbolName(MacroBuilderKind kind)
{
    return QString::fromLatin1(textsOf(kind).symbolName);
}

QString subtitle(MacroBuilderKind kind)
{
    return QString::fromUtf8(textsOf(kind).subtitle);
}
