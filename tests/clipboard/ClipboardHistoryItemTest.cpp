#include "clipboard/ClipboardHistoryItem.h"

#include "base/Json.h"

#include "testsupport/QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

ClipboardHistoryItem sampleItem()
{
    return {
        .id = QUuid::fromString(QStringLiteral("0E1D3C7A-6B52-4C2E-9A57-1B2F3D4E5F60")),
        .content = QStringLiteral("  two lines\nof text "),
        .timestamp = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC),
        .sourceAppBundleId = QStringLiteral("org.gnome.TextEditor"),
        .sourceAppName = QStringLiteral("gnome-text-editor"),
    };
}

TEST(ClipboardHistoryItemTest, encodesTheFileFormAndReadsItBack)
{
    const ClipboardHistoryItem item = sampleItem();
    const Json json = item;
    EXPECT_EQ(json["id"], "0E1D3C7A-6B52-4C2E-9A57-1B2F3D4E5F60");
    EXPECT_DOUBLE_EQ(json["timestamp"].get<double>(), 1.5);
    EXPECT_EQ(json.get<ClipboardHistoryItem>(), item);
}

TEST(ClipboardHistoryItemTest, leavesAbsentSourcesOutAndReadsNullAsAbsent)
{
    ClipboardHistoryItem item = sampleItem();
    item.sourceAppBundleId.reset();
    item.sourceAppName.reset();
    const Json json = item;
    EXPECT_EQ(json.size(), 3u);
    EXPECT_EQ(json.get<ClipboardHistoryItem>(), item);

    Json withNull = json;
    withNull["sourceAppName"] = nullptr;
    withNull["unknown"] = 7;
    EXPECT_EQ(withNull.get<ClipboardHistoryItem>(), item);
}

TEST(ClipboardHistoryItemTest, refusesObjectsWithoutTheRequiredKeys)
{
    const Json complete = sampleItem();
    for (const char *key : {"id", "content", "timestamp"}) {
        Json broken = complete;
        broken.erase(key);
        EXPECT_THROW(broken.get<ClipboardHistoryItem>(), JsonDecodeError) << key;
    }
    Json textTimestamp = complete;
    textTimestamp["timestamp"] = "2001-01-01T00:00:00Z";
    EXPECT_THROW(textTimestamp.get<ClipboardHistoryItem>(), JsonDecodeError);
    Json hugeTimestamp = complete;
    hugeTimestamp["timestamp"] = 1e300;
    EXPECT_THROW(hugeTimestamp.get<ClipboardHistoryItem>(), JsonDecodeError);
}

TEST(ClipboardHistoryItemTest, comparesAllFields)
{
    const ClipboardHistoryItem item = sampleItem();
    ClipboardHistoryItem otherText = item;
    otherText.content += u'!';
    EXPECT_NE(item, otherText);
    EXPECT_NE(qHash(item), qHash(otherText));
    ClipboardHistoryItem noName = item;
    noName.sourceAppName.reset();
    EXPECT_NE(item, noName);
    EXPECT_EQ(item, sampleItem());
    EXPECT_EQ(qHash(item), qHash(sampleItem()));
}

TEST(ClipboardHistoryItemTest, payloadIsACompactArrayThatFailsWhole)
{
    EXPECT_EQ(ClipboardHistoryPayload::encode({}), "[]");
    const QList<ClipboardHistoryItem> items {sampleItem()};
    const QByteArray payload = ClipboardHistoryPayload::encode(items);
    EXPECT_FALSE(payload.contains(' ') && payload.contains(": "));
    EXPECT_FALSE(payload.contains("\n\""));
    EXPECT_EQ(ClipboardHistoryPayload::decode(payload), items);
    EXPECT_THROW(
        ClipboardHistoryPayload::decode(R"([{"id":"0E1D3C7A-6B52-4C2E-9A57-1B2F3D4E5F60"}])"), JsonDecodeError);
    EXPECT_THROW(ClipboardHistoryPayload::decode("{}"), JsonDecodeError);
    EXPECT_THROW(ClipboardHistoryPayload::decode("not json"), JsonDecodeError);
}

} // namespace
