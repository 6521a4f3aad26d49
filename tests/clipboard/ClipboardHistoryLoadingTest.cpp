#include "ClipboardHistoryFixture.h"

#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class ClipboardHistoryLoadingTest : public ClipboardHistoryFixture
{
protected:
    QList<ClipboardHistoryItem> items(int count, const QString &prefix = QStringLiteral("item "))
    {
        QList<ClipboardHistoryItem> list;
        for (int index = 0; index < count; ++index)
            list.append(item(prefix + QString::number(index)));
        return list;
    }
    QStringList filesBeside() const { return QDir(dataFolder()).entryList(QDir::Files, QDir::Name); }
    // The one file set aside under the kind's recovery name.
    QString setAside(const QString &kind) const
    {
        const QStringList names
            = QDir(dataFolder()).entryList({QStringLiteral("clipboard-history-%1-*.json").arg(kind)}, QDir::Files);
        return names.size() == 1 ? dataPath(names.first()) : QString();
    }
};

TEST_F(ClipboardHistoryLoadingTest, loadsTheFirstFiftyOfASealedFileWithoutWriting)
{
    storeSingleFile(items(60));
    const QByteArray stored = readFile(historyFile());
    const quint64 revision = startHydrated().historyRevision();
    EXPECT_EQ(contents().size(), 50);
    EXPECT_EQ(contents().first(), QStringLiteral("item 0"));
    EXPECT_EQ(revision, 1u);
    EXPECT_EQ(readFile(historyFile()), stored);
    EXPECT_FALSE(service->persistenceErrorMessage());
}

TEST_F(ClipboardHistoryLoadingTest, sealsAPlaintextFileOfAnOlderVersion)
{
    writeFile(historyFile(), ClipboardHistoryPayload::encode(items(2, QStringLiteral("plain "))));
    startHydrated();
    EXPECT_EQ(contents(), (QStringList {QStringLiteral("plain 0"), QStringLiteral("plain 1")}));
    EXPECT_TRUE(waitUntil([this] { return ClipboardHistoryCipher::isEncrypted(readFile(historyFile())); }));
    EXPECT_FALSE(readFile(historyFile()).contains("plain"));
    EXPECT_EQ(storedItems().size(), 2);
}

TEST_F(ClipboardHistoryLoadingTest, keepsCopiesOfTheLoadOnTopAndDropsWhatIsTooLarge)
{
    QList<ClipboardHistoryItem> stored = items(2);
    stored.append(item(QString(2'000'000, u'x')));
    storeSingleFile(stored);
    start();
    copy(QStringLiteral("item 1"));
    EXPECT_TRUE(waitUntil([this] { return service->isHydrated(); }, megabyteLoadCeiling));
    EXPECT_EQ(contents(), (QStringList {QStringLiteral("item 1"), QStringLiteral("item 0")}));
}

TEST_F(ClipboardHistoryLoadingTest, aClearDuringTheLoadDiscardsTheStoredItems)
{
    storeSingleFile(items(3));
    start();
    copy(QStringLiteral("kept"));
    service->clearHistory();
    copy(QStringLiteral("after clear"));
    EXPECT_TRUE(waitUntil([this] { return service->isHydrated(); }));
    EXPECT_EQ(contents(), QStringList {QStringLiteral("after clear")});
    EXPECT_TRUE(waitUntil([this] { return storedItems().size() == 1; }));
}

TEST_F(ClipboardHistoryLoadingTest, setsAnOversizedFileAsideUnread)
{
    QFile big(historyFile());
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(ClipboardHistoryService::fileSizeLimitBytes + 1));
    big.close();
    LogCapture logged;
    startHydrated();
    const QString movedTo = setAside(QStringLiteral("oversized"));
    ASSERT_FALSE(movedTo.isEmpty());
    EXPECT_EQ(QFileInfo(movedTo).size(), ClipboardHistoryService::fileSizeLimitBytes + 1);
    const QString message = QStringLiteral("Clipboard history exceeded 64 MB and was preserved at %1.").arg(movedTo);
    EXPECT_EQ(service->persistenceErrorMessage(), message);
    EXPECT_EQ(logged.messages(QStringLiteral("ClipboardHistoryService")), QStringList {message});
    EXPECT_TRUE(service->history().isEmpty());
    EXPECT_FALSE(QFile::exists(historyFile()));
}

TEST_F(ClipboardHistoryLoadingTest, readsAFileOfExactlyTheLimit)
{
    QFile limit(historyFile());
    ASSERT_TRUE(limit.open(QIODevice::WriteOnly));
    ASSERT_TRUE(limit.resize(ClipboardHistoryService::fileSizeLimitBytes));
    limit.close();
    startHydrated(megabyteLoadCeiling);
    // Read, found undecodable: set aside as unreadable, not as oversized.
    EXPECT_TRUE(setAside(QStringLiteral("oversized")).isEmpty());
    EXPECT_FALSE(setAside(QStringLiteral("unreadable")).isEmpty());
}

// A file that does not open is set aside unchanged, and the next save starts
// a new file: a changed byte, and a key the keyring no longer holds.
class ClipboardHistoryUnreadableTest : public ClipboardHistoryLoadingTest, public ::testing::WithParamInterface<bool>
{ };

TEST_P(ClipboardHistoryUnreadableTest, setsTheFileAsideAndStartsANewHistory)
{
    storeSingleFile(items(2));
    QByteArray stored = readFile(historyFile());
    if (GetParam()) {
        stored[20] = char(stored[20] ^ 0x40);
        writeFile(historyFile(), stored);
    } else {
        keychain.remove(QString::fromLatin1(ClipboardHistoryCipher::keyAccount));
    }
    LogCapture logged;
    startHydrated();
    const QString movedTo = setAside(QStringLiteral("unreadable"));
    ASSERT_FALSE(movedTo.isEmpty());
    EXPECT_EQ(readFile(movedTo), stored);
    const QStringList lines = logged.messages(QStringLiteral("ClipboardHistoryService"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("— set aside as ") + movedTo)) << lines.first().toStdString();
    EXPECT_EQ(service->persistenceErrorMessage(),
        QStringLiteral("Clipboard history could not be decoded and was preserved at %1.").arg(movedTo));
    EXPECT_TRUE(service->history().isEmpty());

    copy(QStringLiteral("fresh"));
    EXPECT_TRUE(waitUntil([this] { return QFile::exists(historyFile()); }));
    EXPECT_EQ(contents(), QStringList {QStringLiteral("fresh")});
    EXPECT_EQ(storedItems().size(), 1);
    EXPECT_EQ(readFile(movedTo), stored);
}

INSTANTIATE_TEST_SUITE_P(TamperedOrKeyLost, ClipboardHistoryUnreadableTest, ::testing::Bool());

TEST_F(ClipboardHistoryLoadingTest, anUnreachableKeyringLeavesTheFileAloneForTheRun)
{
    storeSingleFile(items(2));
    const QByteArray stored = readFile(historyFile());
    secrets.setReadFailure(SecretStore::Failure {2, QStringLiteral("no daemon")});
    startHydrated();
    EXPECT_EQ(service->persistenceErrorMessage(),
        QStringLiteral("Clipboard history could not be decoded. The original file was left in place for recovery."));
    secrets.setReadFailure(std::nullopt);
    copy(QStringLiteral("not written"));
    service->flushForTermination();
    EXPECT_EQ(readFile(historyFile()), stored);
    EXPECT_EQ(filesBeside(), QStringList {QStringLiteral("clipboard-history.json")});
    EXPECT_EQ(secrets.itemCount(), 1);
}

TEST_F(ClipboardHistoryLoadingTest, migratesTheOldestHistoryFromTheUserDefaults)
{
    const QString key = QString::fromLatin1(ClipboardHistoryService::legacyUserDefaultsKey);
    defaults.setValue(key, ClipboardHistoryPayload::encode(items(2, QStringLiteral("legacy "))));
    startHydrated();
    EXPECT_EQ(contents(), (QStringList {QStringLiteral("legacy 0"), QStringLiteral("legacy 1")}));
    EXPECT_FALSE(defaults.contains(key));
    EXPECT_TRUE(waitUntil([this] { return QFile::exists(historyFile()); }));
    EXPECT_EQ(storedItems().size(), 2);
}

TEST_F(ClipboardHistoryLoadingTest, removesAnUndecodableLegacyValueAndWritesNothing)
{
    const QString key = QString::fromLatin1(ClipboardHistoryService::legacyUserDefaultsKey);
    defaults.setValue(key, QByteArray("not json"));
    startHydrated();
    EXPECT_EQ(service->persistenceErrorMessage(),
        QStringLiteral("Legacy clipboard history could not be decoded and was removed from preferences."));
    EXPECT_FALSE(defaults.contains(key));
    EXPECT_FALSE(QFile::exists(historyFile()));
}

TEST_F(ClipboardHistoryLoadingTest, leavesTheLegacyValueAloneWhenAFileExists)
{
    const QString key = QString::fromLatin1(ClipboardHistoryService::legacyUserDefaultsKey);
    defaults.setValue(key, ClipboardHistoryPayload::encode(items(1, QStringLiteral("legacy "))));
    storeSingleFile(items(1));
    startHydrated();
    EXPECT_EQ(contents(), QStringList {QStringLiteral("item 0")});
    EXPECT_TRUE(defaults.contains(key));
}

TEST_F(ClipboardHistoryLoadingTest, anEmptyLoadChangesNoRevision)
{
    startHydrated();
    EXPECT_EQ(service->historyRevision(), 0u);
    EXPECT_FALSE(QFile::exists(historyFile()));
}

} // namespace
