#include "model/Snippet.h"
#include "model/SnippetDecoding.h"

#include "testsupport/LogCapture.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const char *const SnippetId = "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B";
const QDateTime Now(QDate(2025, 6, 1), QTime(12, 0, 0), QTimeZone::utc());

Json minimalSnippet()
{
    return Json{{"id", SnippetId}, {"abbreviation", ";sig"}};
}

Json written(const Snippet &snippet)
{
    return Json(snippet);
}

// One key set on a minimal snippet and what the writer then puts under that
// key: a null `written` means the key is left out, no value means the read fails.
struct ReadCase
{
    const char *name;
    const char *key;
    Json given;
    std::optional<Json> written;
};

class SnippetReader : public ::testing::TestWithParam<ReadCase>
{};

TEST_P(SnippetReader, ReadsEachKeyAsItsFormSays)
{
    const ReadCase &c = GetParam();
    Json object = minimalSnippet();
    object[c.key] = c.given;
    if (!c.written) {
        EXPECT_THROW(snippetFromJson(object, Now), JsonDecodeError);
        return;
    }
    const Json out = written(snippetFromJson(object, Now));
    if (c.written->is_null())
        EXPECT_FALSE(out.contains(c.key)) << out.dump();
    else
        EXPECT_EQ(out.value(c.key, Json()), *c.written);
}

const Json ValidImportSource{{"type", "textExpanderCSV"}, {"fileName", "a.csv"}, {"importedAt", "2025-01-31T09:30:00Z"}};
const Json ValidApp{{"bundleId", "org.gnome.gedit"}, {"name", "Text Editor"}};

INSTANTIATE_TEST_SUITE_P(
    Keys, SnippetReader,
    ::testing::Values(
        // presentation and bookkeeping keys fall back to their defaults
        ReadCase{"LabelNull", "label", nullptr, ""}, ReadCase{"LabelNumber", "label", 5, ""},
        ReadCase{"ContentNumber", "content", true, ""},
        ReadCase{"ContentTypeExact", "contentType", "markdown", "markdown"},
        ReadCase{"ContentTypeCapitalised", "contentType", "Markdown", "plainText"},
        ReadCase{"ContentTypeNumber", "contentType", 3, "plainText"},
        ReadCase{"TagsText", "tags", "work", Json::array()},
        ReadCase{"TagsMixed", "tags", Json::array({"a", 1}), Json::array()},
        ReadCase{"TagsKept", "tags", Json::array({"b", "a"}), Json::array({"b", "a"})},
        ReadCase{"IsEnabledText", "isEnabled", "no", true}, ReadCase{"IsEnabledFalse", "isEnabled", false, false},
        ReadCase{"CaseCapitalised", "caseSensitivity", "Sensitive", "auto"},
        ReadCase{"CaseExact", "caseSensitivity", "insensitive", "insensitive"},
        ReadCase{"UseCountText", "useCount", "12", 0}, ReadCase{"UseCountFraction", "useCount", 12.5, 0},
        ReadCase{"UseCountWhole", "useCount", 12, 12},
        ReadCase{"MatchTypeCapitals", "matchType", "REGEX", "regex"},
        ReadCase{"MatchTypeEmpty", "matchType", "", "exact"}, ReadCase{"MatchTypeNumber", "matchType", 1, "exact"},
        ReadCase{"FilterModeCapitals", "appFilterMode", "ALL", "all"},
        ReadCase{"FilterModeMixed", "appFilterMode", "WhiteList", "whitelist"},
        ReadCase{"FilterModeUnknown", "appFilterMode", "none", "all"},
        // references and payloads are strict
        ReadCase{"TriggerCapitalised", "triggerMode", "Immediate", std::nullopt},
        ReadCase{"TriggerExact", "triggerMode", "manual", "manual"},
        ReadCase{"TriggerNull", "triggerMode", nullptr, nullptr},
        ReadCase{"RichTextNotBase64", "richTextData", "!!", std::nullopt},
        ReadCase{"RichTextBase64", "richTextData", "AAEC", "AAEC"},
        ReadCase{"GroupIdInvalid", "groupId", "group-1", std::nullopt},
        ReadCase{"GroupIdLowerCase", "groupId", "6f1c2b7a-3d4e-4f50-8a9b-0c1d2e3f4a5c",
                 "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5C"},
        ReadCase{"LastUsedNotADate", "lastUsedAt", "yesterday", std::nullopt},
        ReadCase{"LastUsedOffset", "lastUsedAt", "2025-01-31T10:30:00+01:00", "2025-01-31T09:30:00Z"},
        ReadCase{"ImportSourceCapitalisedType", "importSource",
                 Json{{"type", "TextExpanderCSV"}, {"fileName", "a.csv"}, {"importedAt", "2025-01-31T09:30:00Z"}},
                 std::nullopt},
        ReadCase{"ImportSourceValid", "importSource", ValidImportSource, ValidImportSource},
        ReadCase{"OriginalIdNumber", "originalId", 5, std::nullopt},
        ReadCase{"OriginalIdText", "originalId", "te-17", "te-17"},
        ReadCase{"FilteredAppsText", "filteredApps", "gedit", std::nullopt},
        ReadCase{"FilteredAppWithoutName", "filteredApps", Json::array({Json{{"bundleId", "a"}}}), std::nullopt},
        ReadCase{"FilteredAppsValid", "filteredApps", Json::array({ValidApp}), Json::array({ValidApp})},
        ReadCase{"ImageDataNumber", "imageData", 1, std::nullopt},
        ReadCase{"ImageFileNameNumber", "imageFileName", 1, std::nullopt},
        ReadCase{"CodeLanguageArray", "codeLanguage", Json::array(), std::nullopt},
        ReadCase{"DeletedAtNotADate", "deletedAt", "2025-01-31", std::nullopt},
        ReadCase{"HotkeyWithoutModifiers", "hotkey", Json{{"keyCode", 0}}, std::nullopt},
        ReadCase{"HotkeyKeyCodeTooLarge", "hotkey", Json{{"keyCode", 70000}, {"modifiers", 1048576}}, std::nullopt},
        ReadCase{"HotkeyNegativeModifiers", "hotkey", Json{{"keyCode", 1}, {"modifiers", -1}}, std::nullopt},
        ReadCase{"HotkeyShiftOnlyDropped", "hotkey", Json{{"keyCode", 0}, {"modifiers", 131072}}, nullptr},
        ReadCase{"HotkeyCommandKept", "hotkey", Json{{"keyCode", 0}, {"modifiers", 1048576}},
                 Json{{"keyCode", 0}, {"modifiers", 1048576}}},
        ReadCase{"IdInvalid", "id", "not-a-uuid", std::nullopt},
        ReadCase{"IdNull", "id", nullptr, std::nullopt},
        ReadCase{"AbbreviationNumber", "abbreviation", 5, std::nullopt},
        ReadCase{"UnknownKeyIgnored", "colour", "red", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// The library's own file is written back, so a present value that the
// lenient reading would replace by its default is refused there instead;
// anything the lenient reading keeps, the refusing one reads the same.
struct RefuseCase
{
    const char *name;
    const char *key;
    Json given;
    bool refused;
};

class SnippetReaderRefusing : public ::testing::TestWithParam<RefuseCase>
{};

TEST_P(SnippetReaderRefusing, RefusesEveryValueTheLenientReadingWouldReplace)
{
    const RefuseCase &c = GetParam();
    Json object = minimalSnippet();
    object[c.key] = c.given;
    if (c.refused) {
        EXPECT_THROW(snippetFromJson(object, Now, UnreadableValue::Refuse), JsonDecodeError);
        return;
    }
    EXPECT_EQ(written(snippetFromJson(object, Now, UnreadableValue::Refuse)), written(snippetFromJson(object, Now)));
}

INSTANTIATE_TEST_SUITE_P(Keys, SnippetReaderRefusing,
    ::testing::Values(RefuseCase {"LabelNumber", "label", 5, true}, RefuseCase {"LabelNull", "label", nullptr, false},
        RefuseCase {"ContentBoolean", "content", true, true},
        RefuseCase {"ContentTypeUnknown", "contentType", "video", true},
        RefuseCase {"ContentTypeCapitalised", "contentType", "Markdown", true},
        RefuseCase {"ContentTypeKnown", "contentType", "markdown", false},
        RefuseCase {"TagsMixed", "tags", Json::array({"a", 1}), true},
        RefuseCase {"IsEnabledText", "isEnabled", "no", true},
        RefuseCase {"CaseCapitalised", "caseSensitivity", "Sensitive", true},
        RefuseCase {"CreatedAtNotADate", "createdAt", "31.01.2025", true},
        RefuseCase {"ModifiedAtNumber", "modifiedAt", 5, true},
        RefuseCase {"UseCountText", "useCount", "12", true}, RefuseCase {"UseCountFraction", "useCount", 12.5, true},
        RefuseCase {"MatchTypeCapitals", "matchType", "REGEX", false},
        RefuseCase {"MatchTypeEmpty", "matchType", "", true},
        RefuseCase {"FilterModeUnknown", "appFilterMode", "none", true},
        RefuseCase {"FilterModeNumber", "appFilterMode", 1, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SnippetReader, FillsEveryDefaultOfAMinimalObject)
{
    const Snippet snippet = snippetFromJson(minimalSnippet(), Now);
    EXPECT_EQ(JsonText::uuidText(snippet.id), QString::fromLatin1(SnippetId));
    EXPECT_EQ(snippet.createdAt, Now);
    EXPECT_EQ(snippet.modifiedAt, Now);
    EXPECT_EQ(snippet.contentType, ContentType::PlainText);
    EXPECT_EQ(snippet.caseSensitivity, CaseSensitivity::Auto);
    EXPECT_TRUE(snippet.isEnabled);
    EXPECT_FALSE(snippet.triggerMode || snippet.hotkey || snippet.groupId || snippet.deletedAt);
    EXPECT_EQ(written(snippet),
              (Json{{"id", SnippetId}, {"abbreviation", ";sig"}, {"label", ""}, {"content", ""},
                    {"contentType", "plainText"}, {"tags", Json::array()}, {"isEnabled", true},
                    {"caseSensitivity", "auto"}, {"createdAt", "2025-06-01T12:00:00Z"},
                    {"modifiedAt", "2025-06-01T12:00:00Z"}, {"useCount", 0}, {"matchType", "exact"},
                    {"appFilterMode", "all"}, {"filteredApps", Json::array()}}));
}

TEST(SnippetReader, UnreadableCreationDateFallsBackToNow)
{
    Json object = minimalSnippet();
    object["createdAt"] = "31.01.2025";
    object["modifiedAt"] = "2025-01-31T09:30:00Z";
    const Snippet snippet = snippetFromJson(object, Now);
    EXPECT_EQ(snippet.createdAt, Now);
    EXPECT_EQ(snippet.modifiedAt, QDateTime(QDate(2025, 1, 31), QTime(9, 30), QTimeZone::utc()));
}

TEST(SnippetReader, DroppingAHotkeyLogsOneLineWithTheSnippetId)
{
    Json object = minimalSnippet();
    object["hotkey"] = Json{{"keyCode", 0}, {"modifiers", 131072}};
    const LogCapture log;
    const Snippet snippet = snippetFromJson(object, Now);
    EXPECT_FALSE(snippet.hotkey);
    EXPECT_EQ(log.messages(QStringLiteral("SnippetDecode")),
              QStringList{QStringLiteral("Snippet hotkey stripped during decode (missing Cmd/Ctrl/Opt modifier). "
                                         "snippetId=6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B")});
}

TEST(SnippetReader, KeepsAHotkeyWithShiftAndAnyOfTheOthers)
{
    for (const quint64 modifiers : {0x140000ull, 0xA0000ull, 0x60000ull}) {
        Json object = minimalSnippet();
        object["hotkey"] = Json{{"keyCode", 17}, {"modifiers", modifiers}};
        const LogCapture log;
        const Snippet snippet = snippetFromJson(object, Now);
        EXPECT_EQ(snippet.hotkey, (SnippetHotkey{17, modifiers}));
        EXPECT_TRUE(log.messages(QStringLiteral("SnippetDecode")).isEmpty());
    }
}

struct AbbreviationCase
{
    QString text;
    bool valid;
    const char *quotedInError;
};

TEST(SnippetAbbreviation, AcceptsTextWithoutControlsThatIsNotBlank)
{
    const AbbreviationCase cases[] = {
        {QString(), false, R"("")"},
        {QStringLiteral("   "), false, R"("   ")"},
        {QStringLiteral("\t"), false, R"("\t")"},
        {QStringLiteral("\u00A0"), false, "\"\u00A0\""},
        {QStringLiteral("\u3000\u2028 "), false, "\"\u3000\u2028 \""},
        {QStringLiteral("\u3000\U0001F600"), true, nullptr},
        {QStringLiteral(";s\u0007ig"), false, R"(";s\u{7}ig")"},
        {QStringLiteral("\"a\\\n"), false, R"("\"a\\\n")"},
        {QStringLiteral("it's\r"), false, R"("it\'s\r")"},
        {QStringLiteral(" ;sig "), true, nullptr},
        {QStringLiteral(";sig\u200B"), true, nullptr},
        {QStringLiteral("a\u2028b"), true, nullptr},
    };
    for (const AbbreviationCase &c : cases) {
        EXPECT_EQ(Snippet::isValidAbbreviation(c.text), c.valid) << c.text.toStdString();
        Json object = minimalSnippet();
        object["abbreviation"] = c.text;
        if (c.valid) {
            EXPECT_EQ(snippetFromJson(object, Now).abbreviation, c.text);
            continue;
        }
        try {
            snippetFromJson(object, Now);
            ADD_FAILURE() << "accepted " << c.text.toStdString();
        } catch (const JsonDecodeError &error) {
            EXPECT_EQ(error.what(), "\"abbreviation\": Snippet abbreviation cannot be empty, whitespace-only, or "
                                    "contain control characters (got "
                                        + std::string(c.quotedInError) + ").");
        }
    }
}

TEST(SnippetWriter, RoundTripsEveryField)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.abbreviation = QStringLiteral("^\\d{3}$");
    snippet.label = QStringLiteral("Grüße 👋");
    snippet.content = QStringLiteral("Hello {{clipboard}}\nLine 2");
    snippet.contentType = ContentType::Image;
    snippet.richTextData = QByteArray("{\\rtf1 x}");
    snippet.groupId = QUuid::createUuid();
    snippet.tags = {QStringLiteral("b"), QStringLiteral("a")};
    snippet.isEnabled = false;
    snippet.caseSensitivity = CaseSensitivity::Insensitive;
    snippet.triggerMode = TriggerMode::Manual;
    snippet.hotkey = SnippetHotkey{17, 0x120000};
    snippet.createdAt = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), QTimeZone::utc());
    snippet.modifiedAt = snippet.createdAt.addSecs(60);
    snippet.useCount = 9'000'000'000;
    snippet.lastUsedAt = snippet.createdAt.addDays(1);
    snippet.importSource = ImportSource{ImportSourceType::ATextJSON, QStringLiteral("x.json"), snippet.createdAt};
    snippet.originalId = QStringLiteral("orig");
    snippet.matchType = AbbreviationMatchType::Regex;
    snippet.appFilterMode = AppFilterMode::Blacklist;
    snippet.filteredApps = {AppIdentifier{QStringLiteral("a.desktop"), QStringLiteral("A"), QByteArray("\x89PNG")},
                            AppIdentifier{QStringLiteral("b.desktop"), QStringLiteral("B"), std::nullopt}};
    snippet.imageData = QByteArray("\x00\x01\x02", 3);
    snippet.imageFileName = QStringLiteral("pic.png");
    snippet.codeLanguage = QStringLiteral("swift");
    snippet.deletedAt = snippet.createdAt.addDays(2);

    const Json json = JsonText::parse(JsonText::pretty(written(snippet)));
    EXPECT_EQ(json.size(), 25u);
    const Snippet back = json.get<Snippet>();
    EXPECT_EQ(written(back), written(snippet));
    EXPECT_EQ(back.filteredApps, snippet.filteredApps);
    EXPECT_EQ(back.hotkey, snippet.hotkey);
    EXPECT_EQ(back.importSource, snippet.importSource);
}

TEST(SnippetIdentity, IsTheIdAlone)
{
    Snippet a;
    a.id = QUuid::createUuid();
    a.content = QStringLiteral("one");
    Snippet b = a;
    b.content = QStringLiteral("two");
    EXPECT_EQ(a, b);
    EXPECT_EQ(QSet<Snippet>({a, b}).size(), 1);
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);
}

} // namespace
