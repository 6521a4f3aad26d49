#include "model/AppIdentifier.h"
#include "model/ImportSource.h"
#include "model/SnippetGroup.h"
#include "model/SnippetHotkey.h"

#include <gtest/gtest.h>

namespace {

// A record JSON and whether the strict reader takes it.
struct StrictCase
{
    const char *name;
    Json given;
    bool reads;
};

template<typename Record>
void expectStrictReads(const StrictCase &c)
{
    if (!c.reads) {
        EXPECT_THROW(c.given.get<Record>(), JsonDecodeError) << c.name;
        return;
    }
    const Record record = c.given.get<Record>();
    // What was read is written back unchanged, minus keys the record does not know.
    Json expected = c.given;
    expected.erase("unknown");
    for (auto it = expected.begin(); it != expected.end();)
        it = it->is_null() ? expected.erase(it) : std::next(it);
    EXPECT_EQ(Json(record), expected) << c.name;
}

TEST(SnippetHotkeyJson, IsStrict)
{
    const StrictCase cases[] = {
        {"both", Json{{"keyCode", 17}, {"modifiers", 1179648}}, true},
        {"unknown key", Json{{"keyCode", 17}, {"modifiers", 1179648}, {"unknown", 1}}, true},
        {"largest key code", Json{{"keyCode", 65535}, {"modifiers", 0}}, true},
        {"no modifiers", Json{{"keyCode", 17}}, false},
        {"no key code", Json{{"modifiers", 0}}, false},
        {"key code 70000", Json{{"keyCode", 70000}, {"modifiers", 0}}, false},
        {"negative key code", Json{{"keyCode", -1}, {"modifiers", 0}}, false},
        {"negative modifiers", Json{{"keyCode", 1}, {"modifiers", -1}}, false},
        {"fractional key code", Json{{"keyCode", 1.5}, {"modifiers", 0}}, false},
        {"key code as text", Json{{"keyCode", "17"}, {"modifiers", 0}}, false},
        {"Boolean modifiers", Json{{"keyCode", 1}, {"modifiers", true}}, false},
        {"not an object", Json::array({17, 0}), false},
    };
    for (const StrictCase &c : cases)
        expectStrictReads<SnippetHotkey>(c);
}

TEST(AppIdentifierJson, IsStrictWithAnOptionalIcon)
{
    const StrictCase cases[] = {
        {"without icon", Json{{"bundleId", "org.gnome.gedit"}, {"name", "Text Editor"}}, true},
        {"null icon", Json{{"bundleId", "a"}, {"name", "A"}, {"iconData", nullptr}}, true},
        {"with icon", Json{{"bundleId", "a"}, {"name", "A"}, {"iconData", "iVBORw=="}}, true},
        {"no name", Json{{"bundleId", "a"}}, false},
        {"icon not Base64", Json{{"bundleId", "a"}, {"name", "A"}, {"iconData", "%%"}}, false},
        {"numeric bundle id", Json{{"bundleId", 1}, {"name", "A"}}, false},
    };
    for (const StrictCase &c : cases)
        expectStrictReads<AppIdentifier>(c);
}

TEST(AppIdentifierJson, ComparesTheIconToo)
{
    const AppIdentifier plain{QStringLiteral("a"), QStringLiteral("A"), std::nullopt};
    AppIdentifier withIcon = plain;
    withIcon.iconData = QByteArray("x");
    EXPECT_NE(plain, withIcon);
    EXPECT_EQ(plain, (AppIdentifier{QStringLiteral("a"), QStringLiteral("A"), std::nullopt}));
}

TEST(ImportSourceJson, IsStrict)
{
    const StrictCase cases[] = {
        {"valid", Json{{"type", "alfredSnippets"}, {"fileName", "a"}, {"importedAt", "2025-01-31T09:30:00Z"}}, true},
        {"capitalised type",
         Json{{"type", "TextExpanderCSV"}, {"fileName", "a"}, {"importedAt", "2025-01-31T09:30:00Z"}}, false},
        {"no date", Json{{"type", "aTextCSV"}, {"fileName", "a"}}, false},
        {"no file name", Json{{"type", "aTextCSV"}, {"importedAt", "2025-01-31T09:30:00Z"}}, false},
    };
    for (const StrictCase &c : cases)
        expectStrictReads<ImportSource>(c);
}

TEST(SnippetGroupJson, IsStrict)
{
    const Json base{{"id", "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B"},
                    {"name", "Work"},
                    {"isEnabled", true},
                    {"sortOrder", 3},
                    {"createdAt", "2025-01-31T09:30:00Z"},
                    {"modifiedAt", "2025-01-31T09:30:00Z"}};
    const auto with = [&](const char *key, Json value) {
        Json object = base;
        object[key] = std::move(value);
        return object;
    };
    const auto without = [&](const char *key) {
        Json object = base;
        object.erase(key);
        return object;
    };
    const StrictCase cases[] = {
        {"required only", base, true},
        {"parent", with("parentId", "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5C"), true},
        {"null parent", with("parentId", nullptr), true},
        {"defaults", with("defaultTriggerMode", "manual"), true},
        {"case default", with("defaultCaseSensitivity", "auto"), true},
        {"unknown key", with("unknown", "x"), true},
        {"negative sort order", with("sortOrder", -2), true},
        {"capitalised trigger default", with("defaultTriggerMode", "Manual"), false},
        {"unknown case default", with("defaultCaseSensitivity", "smart"), false},
        {"sort order as text", with("sortOrder", "3"), false},
        {"enabled as number", with("isEnabled", 1), false},
        {"bad parent", with("parentId", "x"), false},
        {"no name", without("name"), false},
        {"no isEnabled", without("isEnabled"), false},
        {"no sortOrder", without("sortOrder"), false},
        {"no modifiedAt", without("modifiedAt"), false},
    };
    for (const StrictCase &c : cases)
        expectStrictReads<SnippetGroup>(c);
}

TEST(SnippetHotkey, DisplaysModifierNamesThenTheKeyName)
{
    const struct
    {
        SnippetHotkey hotkey;
        QString shown;
    } cases[] = {
        {{17, 1179648}, QStringLiteral("Super+Shift+T")}, {{122, 262144}, QStringLiteral("Ctrl+F1")},
        {{106, 1048576}, QStringLiteral("Super+F16")}, {{119, 1048576}, QStringLiteral("Super+")},
        {{49, 786432}, QStringLiteral("Ctrl+Alt+Space")},
        {{36, 0x1E0000}, QStringLiteral("Super+Ctrl+Alt+Shift+Return")},
        {{42, 0x100000 | 0x10000}, QStringLiteral("Super+\\")}, {{126, 0x40000}, QStringLiteral("Ctrl+↑")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.hotkey.displayString(), c.shown) << c.hotkey.keyCode;
}

TEST(SnippetHotkey, NamesExactlyTheKeysOfItsTable)
{
    int named = 0;
    for (int code = 0; code <= 0xFFFF; ++code)
        named += SnippetHotkey::keyName(quint16(code)).has_value();
    EXPECT_EQ(named, 72);
    EXPECT_EQ(SnippetHotkey::keyName(23), QStringLiteral("5"));
    EXPECT_EQ(SnippetHotkey::keyName(53), QStringLiteral("Escape"));
    EXPECT_FALSE(SnippetHotkey::keyName(10));
}

} // namespace
