#include "ClipboardHistoryFixture.h"

#include "clipboard/ClipboardHistoryStore.h"
#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <functional>

namespace {

class ClipboardHistoryStoreTest : public ClipboardHistoryFixture
{
protected:
    QString itemFolder() const { return ClipboardHistoryStore::itemFolder(historyFile()); }
    QString itemFile(const QUuid &id) const { return ClipboardHistoryStore::itemPath(itemFolder(), id); }
    // Every item file by name, with its bytes.
    QMap<QString, QByteArray> itemFiles() const
    {
        QMap<QString, QByteArray> files;
        for (const QString &name : QDir(itemFolder()).entryList(QDir::Files))
            files.insert(name, readFile(QDir(itemFolder()).filePath(name)));
        return files;
    }
    QString nameOf(const ClipboardHistoryItem &item) const { return QFileInfo(itemFile(item.id)).fileName(); }
    // As an earlier run of the program left them: its writer knew nothing of
    // this run's.
    QList<ClipboardHistoryItem> storeItems(int count)
    {
        QList<ClipboardHistoryItem> items;
        for (int index = 0; index < count; ++index) {
            items.append(item(QStringLiteral("item %1").arg(index)));
            items.last().sourceAppName = QStringLiteral("gedit");
        }
        ClipboardHistoryPersistenceWriter earlierRun(cipher);
        EXPECT_FALSE(earlierRun.write(items, 1, historyFile()));
        return items;
    }
    // Once the next write has ended (removals included: they end under the
    // writer's lock), the store holds the history.
    void expectStoredAfter(qint64 committed)
    {
        ASSERT_TRUE(waitForWrite(committed + 1));
        EXPECT_EQ(storedItems(), service->history());
    }

public:
    // The changes and damages the tables below make.
    void copyNew() { copy(QStringLiteral("copied now")); }
    void pasteBack(const ClipboardHistoryItem &item) { service->paste(item); }
    void remove(const ClipboardHistoryItem &item) { service->deleteItem(item); }
    void clear() { service->clearHistory(); }
    void flipAByte(const ClipboardHistoryItem &item);
    void swap(const ClipboardHistoryItem &one, const ClipboardHistoryItem &other);
    void grow(const ClipboardHistoryItem &item);
};

void ClipboardHistoryStoreTest::flipAByte(const ClipboardHistoryItem &item)
{
    QByteArray bytes = readFile(itemFile(item.id));
    bytes[20] = char(bytes[20] ^ 0x40);
    writeFile(itemFile(item.id), bytes);
}

void ClipboardHistoryStoreTest::swap(const ClipboardHistoryItem &one, const ClipboardHistoryItem &other)
{
    const QByteArray first = readFile(itemFile(one.id));
    writeFile(itemFile(one.id), readFile(itemFile(other.id)));
    writeFile(itemFile(other.id), first);
}

void ClipboardHistoryStoreTest::grow(const ClipboardHistoryItem &item)
{
    QFile file(itemFile(item.id));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(ClipboardHistoryService::fileSizeLimitBytes));
}

// What each change writes over a full history that an earlier run stored:
// the files of the items it adds and the index, nothing else; the files of
// the items it drops are removed.
struct StoreChange
{
    const char *name;
    std::function<void(ClipboardHistoryStoreTest &, const QList<ClipboardHistoryItem> &)> change;
    // The item files written or removed, by the stored items' positions
    // (-1: the one the change made).
    QList<int> written;
    QList<int> removed;
};

void PrintTo(const StoreChange &change, std::ostream *out)
{
    *out << change.name;
}

class ClipboardHistoryStoreChangeTest : public ClipboardHistoryStoreTest,
                                        public ::testing::WithParamInterface<StoreChange>
{ };

TEST_P(ClipboardHistoryStoreChangeTest, writesOnlyTheItemsItAdds)
{
    const QList<ClipboardHistoryItem> stored = storeItems(50);
    const QMap<QString, QByteArray> before = itemFiles();
    ASSERT_EQ(before.size(), 50);
    startHydrated();
    const qint64 committed = writer.latestCommittedGeneration();
    now = now.addSecs(60);
    GetParam().change(*this, stored);
    expectStoredAfter(committed);

    const QMap<QString, QByteArray> after = itemFiles();
    QStringList written;
    QStringList removed;
    for (auto file = before.cbegin(); file != before.cend(); ++file) {
        if (!after.contains(file.key()))
            removed.append(file.key());
        else if (after.value(file.key()) != file.value())
            written.append(file.key());
    }
    for (auto file = after.cbegin(); file != after.cend(); ++file) {
        if (!before.contains(file.key()))
            written.append(file.key());
    }
    const auto names = [&](const QList<int> &positions) {
        QStringList expected;
        for (const int position : positions)
            expected.append(position < 0 ? nameOf(service->history().first()) : nameOf(stored.at(position)));
        return expected;
    };
    QStringList expectedRemoved = names(GetParam().removed);
    removed.sort();
    expectedRemoved.sort();
    EXPECT_EQ(written, names(GetParam().written));
    EXPECT_EQ(removed, expectedRemoved);
}

QList<int> allFifty()
{
    QList<int> positions;
    for (int position = 0; position < 50; ++position)
        positions.append(position);
    return positions;
}

INSTANTIATE_TEST_SUITE_P(EveryChange, ClipboardHistoryStoreChangeTest,
    ::testing::Values(StoreChange {"Copy", [](auto &test, const auto &) { test.copyNew(); }, {-1}, {49}},
        StoreChange {"PasteBack", [](auto &test, const auto &stored) { test.pasteBack(stored.at(20)); }, {}, {}},
        StoreChange {"Delete", [](auto &test, const auto &stored) { test.remove(stored.at(7)); }, {}, {7}},
        StoreChange {"Clear", [](auto &test, const auto &) { test.clear(); }, {}, allFifty()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClipboardHistoryStoreTest, theSingleFileOfEarlierVersionsIsReplacedByTheFirstWrite)
{
    storeSingleFile({item(QStringLiteral("older")), item(QStringLiteral("oldest"))});
    startHydrated();
    const qint64 committed = writer.latestCommittedGeneration();
    copy(QStringLiteral("newest"));
    expectStoredAfter(committed);
    EXPECT_EQ(storedItems().size(), 3);
    EXPECT_EQ(itemFiles().size(), 3);
    // The history file now seals only the index.
    EXPECT_FALSE(std::get<QByteArray>(cipher.decrypt(readFile(historyFile()))).contains("older"));
}

// A write that stopped before its index left an item file no index names:
// it is not history, and the next write removes it. An item file that is
// gone leaves out its item alone, with a line in the log.
TEST_F(ClipboardHistoryStoreTest, leftoversAreNotLoadedAndAMissingItemIsLeftOut)
{
    const QList<ClipboardHistoryItem> stored = storeItems(3);
    const ClipboardHistoryItem leftover = item(QStringLiteral("never indexed"));
    writeFile(itemFile(leftover.id), std::get<QByteArray>(cipher.encrypt(ClipboardHistoryStore::encodeItem(leftover))));
    ASSERT_TRUE(QFile::remove(itemFile(stored.at(1).id)));
    LogCapture logged;
    startHydrated();
    EXPECT_EQ(contents(), (QStringList {QStringLiteral("item 0"), QStringLiteral("item 2")}));
    const QStringList lines = logged.messages(QStringLiteral("ClipboardHistoryService"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("1 stored items"))) << lines.first().toStdString();

    const qint64 committed = writer.latestCommittedGeneration();
    copy(QStringLiteral("next"));
    expectStoredAfter(committed);
    EXPECT_FALSE(QFile::exists(itemFile(leftover.id)));
    EXPECT_EQ(itemFiles().size(), 3);
}

// An item file that does not open, or two swapped under each other's names,
// or item files over the size limit: the history file and its item files
// are set aside together, unchanged, and a new history starts.
struct DamagedStore
{
    const char *name;
    const char *kind;
    std::function<void(ClipboardHistoryStoreTest &, const QList<ClipboardHistoryItem> &)> damage;
};

void PrintTo(const DamagedStore &damage, std::ostream *out)
{
    *out << damage.name;
}

class ClipboardHistoryDamagedStoreTest : public ClipboardHistoryStoreTest,
                                         public ::testing::WithParamInterface<DamagedStore>
{ };

TEST_P(ClipboardHistoryDamagedStoreTest, setsTheHistoryAsideWithItsItemFiles)
{
    const QList<ClipboardHistoryItem> stored = storeItems(3);
    GetParam().damage(*this, stored);
    const QByteArray index = readFile(historyFile());
    const QMap<QString, QByteArray> files = itemFiles();
    startHydrated(megabyteLoadCeiling);
    const QStringList aside
        = QDir(dataFolder())
              .entryList({QStringLiteral("clipboard-history-%1-*").arg(QLatin1String(GetParam().kind))},
                  QDir::Files | QDir::Dirs);
    ASSERT_EQ(aside.size(), 2) << aside.join(u' ').toStdString();
    const QString movedTo = dataPath(aside.at(1));
    EXPECT_EQ(readFile(movedTo), index);
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        EXPECT_EQ(readFile(dataPath(aside.at(0)) + u'/' + file.key()), file.value()) << file.key().toStdString();
    EXPECT_TRUE(service->persistenceErrorMessage()->endsWith(movedTo + u'.'));
    EXPECT_TRUE(service->history().isEmpty());

    const qint64 committed = writer.latestCommittedGeneration();
    copy(QStringLiteral("fresh"));
    expectStoredAfter(committed);
    EXPECT_EQ(itemFiles().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryDamage, ClipboardHistoryDamagedStoreTest,
    ::testing::Values(DamagedStore {"ChangedByte", "unreadable",
                          [](auto &test, const auto &stored) { test.flipAByte(stored.at(1)); }},
        DamagedStore {
            "Swapped", "unreadable", [](auto &test, const auto &stored) { test.swap(stored.at(0), stored.at(2)); }},
        DamagedStore {"OverTheLimit", "oversized", [](auto &test, const auto &stored) { test.grow(stored.at(2)); }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
