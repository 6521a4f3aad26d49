#include "model/AppSettings.h"
#include "model/Snippet.h"
#include "model/SnippetGroup.h"
#include "model/SnippetVersion.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Records as the files' first writer puts them: sorted keys, " : " between
// key and value, escaped slashes, whole-second UTC dates.
const char *const snippetText = R"({
  "abbreviation" : ";url",
  "appFilterMode" : "whitelist",
  "caseSensitivity" : "insensitive",
  "content" : "https:\/\/example.com\/{{clipboard}}",
  "contentType" : "plainText",
  "createdAt" : "2024-11-05T08:15:30Z",
  "filteredApps" : [
    {
      "bundleId" : "com.example.browser",
      "iconData" : "iVBORw0KGgo=",
      "name" : "Browser"
    }
  ],
  "groupId" : "1E0A2B3C-4D5E-4F60-8172-93A4B5C6D7E8",
  "hotkey" : {
    "keyCode" : 32,
    "modifiers" : 1310720
  },
  "id" : "9B2F6C1D-0E3A-4B5C-8D7E-6F8091A2B3C4",
  "importSource" : {
    "fileName" : "Snippets.csv",
    "importedAt" : "2024-11-05T08:15:00Z",
    "type" : "textExpanderCSV"
  },
  "isEnabled" : true,
  "label" : "Link",
  "lastUsedAt" : "2024-12-01T17:00:00Z",
  "matchType" : "exact",
  "modifiedAt" : "2024-11-06T10:00:00Z",
  "tags" : [
    "web"
  ],
  "triggerMode" : "immediate",
  "useCount" : 12
})";

const char *const groupText = R"({
  "createdAt" : "2024-11-01T00:00:00Z",
  "defaultTriggerMode" : "manual",
  "id" : "1E0A2B3C-4D5E-4F60-8172-93A4B5C6D7E8",
  "isEnabled" : true,
  "modifiedAt" : "2024-11-01T00:00:00Z",
  "name" : "Web",
  "sortOrder" : 2
})";

const char *const versionText = R"({
  "abbreviation" : ";url",
  "content" : "https:\/\/example.com",
  "contentType" : "plainText",
  "id" : "0C1D2E3F-4A5B-4C6D-8E7F-8091A2B3C4D5",
  "label" : "Link",
  "savedAt" : "2024-11-06T09:59:59Z",
  "snippetId" : "9B2F6C1D-0E3A-4B5C-8D7E-6F8091A2B3C4"
})";

const char *const settingsText = R"({
  "aiProvider" : "ollama",
  "globalSearchShortcut" : {
    "key" : "space",
    "modifiers" : 786432
  },
  "ollamaEndpoint" : "http:\/\/127.0.0.1:11434",
  "showInDock" : true
})";

QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

TEST(WrittenElsewhere, RecordsReadWithEveryValue)
{
    const Snippet snippet = Json::parse(snippetText).get<Snippet>();
    EXPECT_EQ(snippet.id, QUuid(QStringLiteral("9B2F6C1D-0E3A-4B5C-8D7E-6F8091A2B3C4")));
    EXPECT_EQ(snippet.content, QStringLiteral("https://example.com/{{clipboard}}"));
    EXPECT_EQ(snippet.appFilterMode, AppFilterMode::Whitelist);
    EXPECT_EQ(snippet.caseSensitivity, CaseSensitivity::Insensitive);
    EXPECT_EQ(snippet.triggerMode, TriggerMode::Immediate);
    EXPECT_EQ(snippet.hotkey, (SnippetHotkey{32, 1310720}));
    EXPECT_EQ(snippet.filteredApps.value(0).iconData, QByteArray::fromBase64("iVBORw0KGgo="));
    EXPECT_EQ(snippet.importSource->importedAt, utc(2024, 11, 5, 8, 15, 0));
    EXPECT_EQ(snippet.lastUsedAt, utc(2024, 12, 1, 17, 0, 0));
    EXPECT_EQ(snippet.useCount, 12);
    // Written back, it holds the same values under the same keys.
    EXPECT_EQ(Json(snippet), Json::parse(snippetText));

    const SnippetGroup group = Json::parse(groupText).get<SnippetGroup>();
    EXPECT_EQ(group.defaultTriggerMode, TriggerMode::Manual);
    EXPECT_EQ(group.sortOrder, 2);
    EXPECT_EQ(Json(group), Json::parse(groupText));

    const SnippetVersion version = Json::parse(versionText).get<SnippetVersion>();
    EXPECT_EQ(version.savedAt, utc(2024, 11, 6, 9, 59, 59));
    EXPECT_FALSE(version.schemaVersion);
    EXPECT_EQ(Json(version), Json::parse(versionText));

    const AppSettings settings = Json::parse(settingsText).get<AppSettings>();
    EXPECT_EQ(settings.aiProvider, AIProvider::Ollama);
    EXPECT_EQ(settings.globalSearchShortcut, (KeyboardShortcut{QStringLiteral("space"), 786432}));
    EXPECT_TRUE(settings.showInDock);
    EXPECT_EQ(settings.ollamaEndpoint, QStringLiteral("http://127.0.0.1:11434"));
}

} // namespace
