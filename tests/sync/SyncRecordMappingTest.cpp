#include "sync/SyncRecordMapping.h"
#include "sync/ServerRecordCache.h"
#include "sync/SyncService.h"

#include "model/ModifierFlags.h"
#include "testsupport/SnippetFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace SyncRecordMapping;

const QDateTime readingTime = SnippetFixtures::fixedTime(999);

CloudRecord snippetRecord(
    const CloudRecord::Fields &fields, const QString &name = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"))
{
    CloudRecord record {snippetRecordType, name, QStringLiteral("VerbatixZone"), {}, fields};
    record.fields.insert(QStringLiteral("abbreviation"), QStringLiteral(";a"));
    record.fields.insert(QStringLiteral("label"), QStringLiteral("A"));
    record.fields.insert(QStringLiteral("content"), QStringLiteral("text"));
    return record;
}

Snippet decoded(const CloudRecord::Fields &fields)
{
    const std::optional<Snippet> snippet = decodeSnippet(snippetRecord(fields), std::nullopt, readingTime);
    EXPECT_TRUE(snippet);
    return snippet.value_or(Snippet {});
}

TEST(SyncRecordMappingTest, AFullSnippetRoundTripsThroughItsRecord)
{
    Snippet original = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Best,\nMe"));
    original.contentType = ContentType::Code;
    original.codeLanguage = QStringLiteral("swift");
    original.richTextData = QByteArray("{\\rtf1}");
    original.groupId = QUuid::createUuid();
    original.tags = {QStringLiteral("work"), QStringLiteral("mail")};
    original.isEnabled = false;
    original.caseSensitivity = CaseSensitivity::Insensitive;
    original.triggerMode = TriggerMode::Delimiter;
    original.hotkey = SnippetHotkey {36, ModifierFlags::Command};
    original.modifiedAt = original.createdAt.addMSecs(1234); // milliseconds survive
    original.useCount = 12;
    original.lastUsedAt = original.createdAt.addSecs(5);
    original.deletedAt = original.createdAt.addSecs(9);
    original.matchType = AbbreviationMatchType::Regex;
    original.appFilterMode = AppFilterMode::Blacklist;
    original.filteredApps = {{QStringLiteral("org.gnome.gedit"), QStringLiteral("Text Editor"), QByteArray("icon")}};
    original.imageFileName = QStringLiteral("a.png");
    original.originalId = QStringLiteral("outside");

    CloudRecord record {snippetRecordType, original.id.toString(QUuid::WithoutBraces).toUpper(), {}, {}, {}};
    encodeSnippet(original, record, std::nullopt, [] { return false; });
    EXPECT_EQ(*record.get<QString>(QStringLiteral("contentType")), QStringLiteral("plainText"));
    EXPECT_EQ(*record.get<QString>(QStringLiteral("contentTypeV2")), QStringLiteral("code"));
    EXPECT_EQ(*record.get<QByteArray>(QStringLiteral("filteredAppsData")),
        QByteArray(R"([{"bundleId":"org.gnome.gedit","name":"Text Editor"}])"));

    const Snippet back = *decodeSnippet(record, QByteArray("png"), readingTime);
    Snippet expected = original;
    expected.filteredApps.first().iconData.reset(); // icons are not carried
    expected.imageData = QByteArray("png");
    EXPECT_FALSE(SyncService::snippetContentDiffers(back, expected));
    EXPECT_EQ(back.modifiedAt, original.modifiedAt);
    EXPECT_EQ(back.lastUsedAt, original.lastUsedAt);
    EXPECT_EQ(back.useCount, 12);
    EXPECT_EQ(back.imageData, QByteArray("png"));
    EXPECT_FALSE(back.importSource);
    EXPECT_FALSE(back.originalId);
}

struct ContentTypeCase
{
    std::optional<QString> contentType;
    std::optional<QString> contentTypeV2;
    ContentType expected;
};

TEST(SyncRecordMappingTest, ResolvesTheContentTypeFromBothFields)
{
    const ContentTypeCase cases[] = {
        {QStringLiteral("plainText"), QStringLiteral("markdown"), ContentType::Markdown},
        {QStringLiteral("plainText"), QStringLiteral("code"), ContentType::Code},
        {QStringLiteral("richText"), QStringLiteral("markdown"), ContentType::RichText},
        {std::nullopt, QStringLiteral("markdown"), ContentType::PlainText},
        {QStringLiteral("javaScript"), QStringLiteral("future"), ContentType::JavaScript},
        {QStringLiteral("image"), std::nullopt, ContentType::Image},
        {QStringLiteral("Image"), std::nullopt, ContentType::PlainText},
    };
    for (const ContentTypeCase &c : cases) {
        CloudRecord::Fields fields;
        if (c.contentType)
            fields.insert(QStringLiteral("contentType"), *c.contentType);
        if (c.contentTypeV2)
            fields.insert(QStringLiteral("contentTypeV2"), *c.contentTypeV2);
        EXPECT_EQ(decoded(fields).contentType, c.expected)
            << c.contentType.value_or("-").toStdString() << " " << c.contentTypeV2.value_or("-").toStdString();
    }
}

TEST(SyncRecordMappingTest, UnusableValuesFallBackAndMissingRequiredOnesMakeTheRecordUnreadable)
{
    const Snippet fallback = decoded({
        {QStringLiteral("triggerMode"), QStringLiteral("Delimiter")},
        {QStringLiteral("matchType"), QStringLiteral("Regex")},
        {QStringLiteral("caseSensitivity"), QStringLiteral("SENSITIVE")},
        {QStringLiteral("appFilterMode"), QStringLiteral("none")},
        {QStringLiteral("isEnabled"), QStringLiteral("yes")},
        {QStringLiteral("groupId"), QStringLiteral("not a uuid")},
        {QStringLiteral("useCount"), QStringLiteral("3")},
    });
    EXPECT_FALSE(fallback.triggerMode);
    EXPECT_EQ(fallback.matchType, AbbreviationMatchType::Exact);
    EXPECT_EQ(fallback.caseSensitivity, CaseSensitivity::Auto);
    EXPECT_EQ(fallback.appFilterMode, AppFilterMode::All);
    EXPECT_TRUE(fallback.isEnabled);
    EXPECT_FALSE(fallback.groupId);
    EXPECT_EQ(fallback.useCount, 0);
    EXPECT_EQ(fallback.createdAt, readingTime);

    CloudRecord withoutAbbreviation = snippetRecord({});
    withoutAbbreviation.fields.remove(QStringLiteral("abbreviation"));
    EXPECT_FALSE(decodeSnippet(withoutAbbreviation, std::nullopt, readingTime));
    EXPECT_FALSE(decodeSnippet(snippetRecord({}, QStringLiteral("snippet-1")), std::nullopt, readingTime));
}

struct HotkeyCase
{
    const char *json;
    std::optional<SnippetHotkey> expected;
};

TEST(SyncRecordMappingTest, ReadsOnlyHotkeysWithCommandControlOrOption)
{
    const HotkeyCase cases[] = {
        {R"({"keyCode":36,"modifiers":1048576})", SnippetHotkey {36, ModifierFlags::Command}},
        {R"({"modifiers":262144,"keyCode":0})", SnippetHotkey {0, ModifierFlags::Control}},
        {R"({"keyCode":36,"modifiers":131072})", std::nullopt},
        {R"({"keyCode":36,"modifiers":"1048576"})", std::nullopt},
        {R"({"keyCode":70000,"modifiers":1048576})", std::nullopt},
        {R"({"keyCode":36,"modifiers":-1})", std::nullopt},
        {R"([36,1048576])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const HotkeyCase &c : cases)
        EXPECT_EQ(decoded({{QStringLiteral("hotkeyData"), QByteArray(c.json)}}).hotkey, c.expected) << c.json;
}

struct AppsCase
{
    const char *json;
    QStringList bundleIds;
};

TEST(SyncRecordMappingTest, ReadsTheApplicationFilterWithoutIcons)
{
    const AppsCase cases[] = {
        {R"([{"bundleId":"a","name":"A"},{"bundleId":"b"},{"bundleId":"c","name":"C"}])", {"a", "c"}},
        {R"([{"bundleId":"a","name":"A"},{"bundleId":"b","name":2}])", {}},
        {R"([{"bundleId":"a","name":"A"},"b"])", {}},
        {R"({"bundleId":"a","name":"A"})", {}},
    };
    for (const AppsCase &c : cases) {
        QStringList ids;
        for (const AppIdentifier &app :
            decoded({{QStringLiteral("filteredAppsData"), QByteArray(c.json)}}).filteredApps) {
            ids << app.bundleId;
            EXPECT_FALSE(app.iconData);
        }
        EXPECT_EQ(ids, c.bundleIds) << c.json;
    }
}

TEST(SyncRecordMappingTest, EncodingIntoAServerRecordRemovesWhatTheSnippetNoLongerHas)
{
    CloudRecord record = snippetRecord({
        {QStringLiteral("groupId"), QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301")},
        {QStringLiteral("hotkeyData"), QByteArray(R"({"keyCode":1,"modifiers":1048576})")},
        {QStringLiteral("lastUsedAt"), readingTime},
        {imageAssetField, CloudAsset {QStringLiteral("/tmp/old.png"), nullptr}},
        {QStringLiteral("serverOnly"), QStringLiteral("kept")},
    });
    encodeSnippet(
        SnippetFixtures::snippet(QStringLiteral(";b")), record, QStringLiteral("/tmp/new.png"), [] { return true; });
    for (const char *removed : {"groupId", "hotkeyData", "lastUsedAt", "imageAsset", "deletedAt", "triggerMode"})
        EXPECT_FALSE(record.fields.contains(QLatin1StringView(removed))) << removed;
    EXPECT_TRUE(record.fields.contains(QStringLiteral("serverOnly")));

    Snippet image = SnippetFixtures::snippet(QStringLiteral(";img"));
    image.contentType = ContentType::Image;
    encodeSnippet(image, record, QStringLiteral("/tmp/new.png"), [] { return false; });
    EXPECT_FALSE(record.fields.contains(imageAssetField)) << "no image file, no asset";
    encodeSnippet(image, record, QStringLiteral("/tmp/new.png"), [] { return true; });
    EXPECT_EQ(record.get<CloudAsset>(imageAssetField)->filePath, QStringLiteral("/tmp/new.png"));
}

TEST(SyncRecordMappingTest, GroupsRoundTripAndFallBackToTheirDefaults)
{
    SnippetGroup group = SnippetFixtures::group(QStringLiteral("Work"), QUuid::createUuid());
    group.isEnabled = false;
    group.sortOrder = -3;
    group.defaultCaseSensitivity = CaseSensitivity::Auto;
    group.defaultTriggerMode = TriggerMode::Manual;
    CloudRecord record {groupRecordType, group.id.toString(QUuid::WithoutBraces), {}, {}, {}};
    encodeGroup(group, record);
    const SnippetGroup back = *decodeGroup(record, readingTime);
    EXPECT_EQ(back.parentId, group.parentId);
    EXPECT_EQ(back.sortOrder, -3);
    EXPECT_FALSE(back.isEnabled);
    EXPECT_EQ(back.defaultCaseSensitivity, CaseSensitivity::Auto);
    EXPECT_EQ(back.defaultTriggerMode, TriggerMode::Manual);

    record.fields = {{QStringLiteral("name"), QStringLiteral("Bare")},
        {QStringLiteral("defaultCaseSensitivity"), QStringLiteral("loud")}};
    const SnippetGroup bare = *decodeGroup(record, readingTime);
    EXPECT_TRUE(bare.isEnabled);
    EXPECT_EQ(bare.sortOrder, 0);
    EXPECT_EQ(bare.modifiedAt, readingTime);
    EXPECT_FALSE(bare.defaultCaseSensitivity);
    record.fields.remove(QStringLiteral("name"));
    EXPECT_FALSE(decodeGroup(record, readingTime));
}

TEST(ServerRecordCacheTest, EvictsInTheOrderOfStoringAndDropsAssets)
{
    ServerRecordCache cache;
    auto named = [](const QString &name) { return CloudRecord {snippetRecordType, name, {}, {}, {}}; };
    for (const char *name : {"A", "B", "C", "C"})
        cache.store(named(name), name);
    EXPECT_EQ(cache.order, (QStringList {"A", "B", "C"}));
    cache.store(named("A"), "A");
    EXPECT_EQ(cache.order, (QStringList {"B", "C", "A"}));
    cache.remove("B");
    EXPECT_EQ(cache.order, (QStringList {"C", "A"}));
    EXPECT_FALSE(cache.records.contains("B"));

    CloudRecord withImage = named("I");
    withImage.fields.insert(imageAssetField, CloudAsset::downloaded("bytes"));
    cache.store(withImage, "I");
    EXPECT_FALSE(cache.records.value("I").fields.contains(imageAssetField));

    cache.limit = 3;
    cache.store(named("D"), "D");
    EXPECT_EQ(cache.order, (QStringList {"A", "I", "D"}));
    EXPECT_EQ(cache.records.size(), 3);
}

} // namespace
