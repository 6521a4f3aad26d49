#include "model/SnippetVersion.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDateTime Created(QDate(2025, 1, 2), QTime(8, 0, 0), QTimeZone::utc());
const QDateTime Saved(QDate(2025, 3, 4), QTime(9, 30, 0), QTimeZone::utc());
const QDateTime Restored(QDate(2025, 5, 6), QTime(10, 45, 0), QTimeZone::utc());

Snippet fullSnippet()
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.abbreviation = QStringLiteral(";addr");
    snippet.label = QStringLiteral("Address");
    snippet.content = QStringLiteral("1 Main Street");
    snippet.contentType = ContentType::Image;
    snippet.imageData = QByteArray("\x89PNG");
    snippet.imageFileName = QStringLiteral("map.png");
    snippet.groupId = QUuid::createUuid();
    snippet.tags = {QStringLiteral("home"), QStringLiteral("post")};
    snippet.caseSensitivity = CaseSensitivity::Sensitive;
    snippet.triggerMode = TriggerMode::Immediate;
    snippet.hotkey = SnippetHotkey{17, 0x120000};
    snippet.matchType = AbbreviationMatchType::Regex;
    snippet.appFilterMode = AppFilterMode::Whitelist;
    snippet.filteredApps = {AppIdentifier{QStringLiteral("a.desktop"), QStringLiteral("A"), std::nullopt},
                            AppIdentifier{QStringLiteral("b.desktop"), QStringLiteral("B"), QByteArray("icon")}};
    snippet.codeLanguage = QStringLiteral("python");
    snippet.createdAt = Created;
    snippet.modifiedAt = Created;
    snippet.useCount = 7;
    snippet.lastUsedAt = Created.addDays(1);
    snippet.originalId = QStringLiteral("outside-1");
    return snippet;
}

// Every field but modifiedAt, as written, to compare two snippets in full.
Json withoutModifiedAt(const Snippet &snippet)
{
    Json json = snippet;
    json.erase("modifiedAt");
    return json;
}

// A snippet with every field the version can restore changed.
Snippet changedCopy(const Snippet &snippet)
{
    Snippet changed = snippet;
    changed.abbreviation = QStringLiteral(";other");
    changed.label.clear();
    changed.content = QStringLiteral("changed");
    changed.contentType = ContentType::PlainText;
    changed.imageData.reset();
    changed.imageFileName.reset();
    changed.groupId.reset();
    changed.tags.clear();
    changed.caseSensitivity = CaseSensitivity::Auto;
    changed.triggerMode.reset();
    changed.hotkey.reset();
    changed.matchType = AbbreviationMatchType::Exact;
    changed.appFilterMode = AppFilterMode::All;
    changed.filteredApps.clear();
    changed.codeLanguage.reset();
    changed.isEnabled = false;
    return changed;
}

TEST(SnippetVersion, MadeNowRestoresEveryRecordedField)
{
    const Snippet original = fullSnippet();
    const SnippetVersion version = SnippetVersion::make(original, QStringLiteral("before edit"), Saved);
    EXPECT_EQ(version.schemaVersion, 3);
    EXPECT_EQ(version.snippetId, original.id);
    EXPECT_EQ(version.savedAt, Saved);
    EXPECT_NE(version.id, SnippetVersion::make(original, std::nullopt, Saved).id);

    Snippet snippet = changedCopy(original);
    snippet.useCount = 8;
    version.apply(snippet, Restored);
    EXPECT_EQ(snippet.modifiedAt, Restored);
    Snippet expected = original;
    expected.useCount = 8;
    EXPECT_EQ(withoutModifiedAt(snippet), withoutModifiedAt(expected));
}

TEST(SnippetVersion, SchemaLevelDecidesWhatAnAbsentValueMeans)
{
    const Snippet original = fullSnippet();
    SnippetVersion version = SnippetVersion::make(changedCopy(original), std::nullopt, Saved);

    // Level 3 records the image too: its absence removes the bytes.
    Snippet snippet = original;
    version.apply(snippet, Restored);
    EXPECT_FALSE(snippet.imageData);
    EXPECT_FALSE(snippet.hotkey);

    // Level 2 keeps the image but clears the hotkey it does not hold.
    version.schemaVersion = 2;
    snippet = original;
    version.apply(snippet, Restored);
    EXPECT_EQ(snippet.imageData, original.imageData);
    EXPECT_FALSE(snippet.hotkey);
    EXPECT_FALSE(snippet.groupId);

    // Older records (no level, or one below 2) only set what they hold.
    for (const std::optional<qint64> level : {std::optional<qint64>(), std::optional<qint64>(1), std::optional<qint64>(-4)}) {
        version.schemaVersion = level;
        snippet = original;
        version.apply(snippet, Restored);
        EXPECT_EQ(snippet.imageData, original.imageData);
        EXPECT_EQ(snippet.hotkey, original.hotkey);
        EXPECT_EQ(snippet.groupId, original.groupId);
        EXPECT_EQ(snippet.tags, QStringList());
    }
}

TEST(SnippetVersion, RecordWithOnlyTagsRestoresTheTextFieldsAndTags)
{
    const Snippet original = fullSnippet();
    SnippetVersion version;
    version.id = QUuid::createUuid();
    version.snippetId = original.id;
    version.abbreviation = QStringLiteral(";old");
    version.label = QStringLiteral("Old");
    version.content = QStringLiteral("old content");
    version.contentType = ContentType::Markdown;
    version.savedAt = Saved;
    version.tags = QStringList{QStringLiteral("old")};

    Snippet snippet = original;
    version.apply(snippet, Restored);
    Snippet expected = original;
    expected.abbreviation = version.abbreviation;
    expected.label = version.label;
    expected.content = version.content;
    expected.contentType = version.contentType;
    expected.richTextData.reset();
    expected.tags = *version.tags;
    EXPECT_EQ(withoutModifiedAt(snippet), withoutModifiedAt(expected));
    EXPECT_EQ(snippet.modifiedAt, Restored);
}

TEST(SnippetVersion, SummaryNamesTheDifferingTextFields)
{
    const Snippet snippet = fullSnippet();
    const SnippetVersion same = SnippetVersion::make(snippet, std::nullopt, Saved);
    Snippet other = snippet;
    other.tags.clear();
    EXPECT_EQ(same.changeSummary(other), QStringLiteral("No changes"));

    other.label = QStringLiteral("New label");
    other.contentType = ContentType::Code;
    EXPECT_EQ(same.changeSummary(other), QStringLiteral("Changed: label, content type"));

    other.abbreviation = QStringLiteral(";new");
    other.content = QStringLiteral("new");
    EXPECT_EQ(same.changeSummary(other), QStringLiteral("Changed: abbreviation, label, content, content type"));
}

Json minimalVersion()
{
    return Json{{"id", "0A4E3F6C-1B2D-4E5F-8A9B-0C1D2E3F4A5B"},
                {"snippetId", "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B"},
                {"abbreviation", ";a"},
                {"label", ""},
                {"content", "x"},
                {"contentType", "plainText"},
                {"savedAt", "2025-03-04T09:30:00Z"}};
}

TEST(SnippetVersionJson, IsStrictAndReadsEveryEnumerationExactly)
{
    const std::pair<const char *, std::function<void(Json &)>> failing[] = {
        {"no savedAt", [](Json &j) { j.erase("savedAt"); }},
        {"null label", [](Json &j) { j["label"] = nullptr; }},
        {"matchType in capitals", [](Json &j) { j["matchType"] = "REGEX"; }},
        {"appFilterMode in capitals", [](Json &j) { j["appFilterMode"] = "Whitelist"; }},
        {"unknown contentType", [](Json &j) { j["contentType"] = "video"; }},
        {"isEnabled as text", [](Json &j) { j["isEnabled"] = "true"; }},
        {"fractional schemaVersion", [](Json &j) { j["schemaVersion"] = 2.5; }},
        {"hotkey without modifiers", [](Json &j) { j["hotkey"] = Json{{"keyCode", 1}}; }},
    };
    for (const auto &[name, change] : failing) {
        Json json = minimalVersion();
        change(json);
        EXPECT_THROW(json.get<SnippetVersion>(), JsonDecodeError) << name;
    }

    // Null optionals and unknown keys read; the writer leaves them out.
    Json json = minimalVersion();
    json["tags"] = nullptr;
    json["unknown"] = 1;
    EXPECT_EQ(Json(json.get<SnippetVersion>()), minimalVersion());
}

TEST(SnippetVersionJson, KeepsAHotkeyWithoutCommandControlOrOption)
{
    Json json = minimalVersion();
    json["hotkey"] = Json{{"keyCode", 0}, {"modifiers", 131072}};
    EXPECT_EQ(json.get<SnippetVersion>().hotkey, (SnippetHotkey{0, 131072}));
}

TEST(SnippetVersionJson, RoundTripsEveryField)
{
    SnippetVersion version = SnippetVersion::make(fullSnippet(), QStringLiteral("note"), Saved);
    version.richTextData = QByteArray("{\\rtf1}");
    const Json json = JsonText::parse(JsonText::pretty(version));
    EXPECT_EQ(json.size(), 22u);
    EXPECT_EQ(Json(json.get<SnippetVersion>()), json);
}

} // namespace
