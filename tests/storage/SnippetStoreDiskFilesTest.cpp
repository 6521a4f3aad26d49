#include "storage/SnippetStoreDiskFiles.h"
#include "testsupport/NoSnippetIndex.h"

#include "storage/PersistenceService.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreIndex.h"
#include "storage/SnippetVersionStore.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/FullFileSystem.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/SnippetFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>


namespace {

class SnippetStoreDiskFilesTest : public IsolatedDataTest
{
protected:
    SnippetImageStore images;
    PersistenceService persistence {images};
    SnippetStoreDiskFiles files {persistence, images};
};

TEST_F(SnippetStoreDiskFilesTest, OneMalformedVersionCostsOnlyItself)
{
    const Snippet snippet = SnippetFixtures::snippet(QStringLiteral(";v"));
    Json versions = Json::array();
    versions.push_back(Json(SnippetVersion::make(snippet, std::nullopt)));
    Json broken = Json(SnippetVersion::make(snippet, std::nullopt));
    broken.erase("savedAt");
    versions.push_back(broken);
    versions.push_back(Json(SnippetVersion::make(snippet, std::nullopt)));
    writeFile(dataPath(QStringLiteral("versions.json")), QByteArray::fromStdString(versions.dump()));

    LogCapture log;
    const auto loaded = files.loadVersions();
    ASSERT_TRUE(std::holds_alternative<QList<SnippetVersion>>(loaded));
    EXPECT_EQ(std::get<QList<SnippetVersion>>(loaded).size(), 2);
    const QStringList lines = log.messages(QStringLiteral("SnippetVersionStore"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Skipping malformed snippet version during load: ")));
}

TEST_F(SnippetStoreDiskFilesTest, AnImageSnippetWhoseFileIsGoneLoadsAndTheLossIsLogged)
{
    Snippet image = SnippetFixtures::snippet(QStringLiteral(";img"));
    image.contentType = ContentType::Image;
    image.label = QStringLiteral("kept label");
    ASSERT_FALSE(persistence.saveSnippets({image}));

    LogCapture log;
    const auto loaded = files.loadLibrary();
    ASSERT_TRUE(std::holds_alternative<LoadedLibrary>(loaded));
    const QList<Snippet> &snippets = std::get<LoadedLibrary>(loaded).snippets;
    ASSERT_EQ(snippets.size(), 1);
    EXPECT_EQ(snippets.first().label, image.label);
    EXPECT_EQ(log.messages(QStringLiteral("PersistenceService.load")),
        QStringList {QStringLiteral("The image file of snippet %1 is missing; its other data is kept")
                         .arg(JsonText::uuidText(image.id))});
}

TEST_F(SnippetStoreDiskFilesTest, EmbeddedImagesMoveToTheirFilesDuringTheLoad)
{
    Snippet image = SnippetFixtures::snippet(QStringLiteral(";img"));
    image.contentType = ContentType::Image;
    image.imageData = QByteArray("png bytes");
    ASSERT_EQ(persistence.saveSnippets({image}), std::nullopt);

    const auto loaded = files.loadLibrary();
    ASSERT_TRUE(std::holds_alternative<LoadedLibrary>(loaded));
    const LoadedLibrary &library = std::get<LoadedLibrary>(loaded);
    EXPECT_TRUE(library.movedImagesToFiles);
    EXPECT_FALSE(library.snippets.first().imageData);
    EXPECT_EQ(library.groups, QList<SnippetGroup> {});
    EXPECT_EQ(files.readImage(image.id), QByteArray("png bytes"));
}

TEST_F(SnippetStoreDiskFilesTest, AnUnreadableLibraryIsNeverReplacedByTheStore)
{
    writeFile(dataPath(QStringLiteral("snippets.json")), "{ not json");
    SnippetVersionStore versions(files);
    NoSnippetIndex index;
    SnippetStore store(SnippetStore::Collaborators {.files = files, .index = index, .versions = versions});
    ASSERT_TRUE(waitUntil([&] { return store.isHydrated() && !store.isLoading(); }));
    ASSERT_TRUE(store.lastError());

    store.addSnippet(SnippetFixtures::snippet(QStringLiteral(";new")));
    EXPECT_EQ(store.flushNow(), std::nullopt);
    QTest::qWait(50);
    const QStringList kept = QDir(dataFolder()).entryList({QStringLiteral("snippets*.json")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readFile(dataPath(kept.first())), QByteArray("{ not json"));
    EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("groups.json"))));
}

TEST_F(SnippetStoreDiskFilesTest, ARestoreThatCancelsThePendingSaveFirstKeepsTheRestoredFiles)
{
    const QString backupPath = QFileInfo(dataFolder()).path() + QStringLiteral("/Verbatix Backup.json");
    ExportData backup {{SnippetFixtures::snippet(QStringLiteral(";restored"))}, {}, AppSettings(),
        SnippetFixtures::fixedTime(), QString::fromLatin1(ExportData::currentVersion)};
    ASSERT_EQ(persistence.writeBackup(backupPath, backup), std::nullopt);
    constexpr std::chrono::milliseconds saveDelay {20};
    SnippetVersionStore versions(files);
    NoSnippetIndex index;
    SnippetStore store(
        SnippetStore::Collaborators {.files = files, .index = index, .versions = versions, .saveDelay = saveDelay});
    ASSERT_TRUE(waitUntil([&] { return store.isHydrated() && !store.isLoading(); }));
    store.addSnippet(SnippetFixtures::snippet(QStringLiteral(";added"))); // two saves are now pending

    // The restore command's order: cancel, restore off the main thread
    // (which keeps running meanwhile), then install.
    store.cancelPendingSave();
    const auto restored = persistence.restoreBackup(backupPath);
    ASSERT_TRUE(std::holds_alternative<ExportData>(restored));
    QTest::qWait(int(saveDelay.count()) * 5);
    store.replaceAllSnippets(std::get<ExportData>(restored).snippets, std::get<ExportData>(restored).groups);
    QTest::qWait(int(saveDelay.count()) * 5);

    const QByteArray written = readFile(dataPath(QStringLiteral("snippets.json")));
    EXPECT_EQ(SnippetFixtures::abbreviations(PersistenceService::decodeList<Snippet>(written)),
        QStringList {QStringLiteral(";restored")});
}

// A real full file system, not a size limit: the data folder on a small
// tmpfs that is then filled up. The size-limit test of the file layer covers
// a write cut short where mounting is refused.
TEST_F(SnippetStoreDiskFilesTest, ASaveOnAFullFileSystemKeepsTheFileAndReportsTheError)
{
    const QString mountPoint = QFileInfo(dataFolder()).path() + QStringLiteral("/small");
    auto mounted = FullFileSystem::mount(mountPoint, 256 * 1024);
    if (const QString *refusal = std::get_if<QString>(&mounted))
        GTEST_SKIP() << "needs a size-limited tmpfs as the data folder: " << refusal->toStdString();
    qputenv("VERBATIX_DATA_DIR", mountPoint.toUtf8());
    SnippetVersionStore versions(files);
    NoSnippetIndex index;
    SnippetStore store(SnippetStore::Collaborators {.files = files, .index = index, .versions = versions});
    ASSERT_TRUE(waitUntil([&] { return store.isHydrated() && !store.isLoading(); }));
    store.addSnippet(SnippetFixtures::snippet(QStringLiteral(";kept")));
    QFuture<void> saved = store.saveNow();
    ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
    ASSERT_FALSE(store.lastError());
    const QByteArray before = readFile(mountPoint + QStringLiteral("/snippets.json"));
    const QByteArray groupsBefore = readFile(mountPoint + QStringLiteral("/groups.json"));

    std::get<FullFileSystem>(mounted).fill();
    store.addSnippet(SnippetFixtures::snippet(QStringLiteral(";large"), QString(64 * 1024, u'x')));
    saved = store.saveNow();
    ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));

    ASSERT_TRUE(store.lastError());
    EXPECT_TRUE(store.lastError()->description.contains(QStringLiteral("snippets.json")))
        << store.lastError()->description.toStdString();
    EXPECT_EQ(readFile(mountPoint + QStringLiteral("/snippets.json")), before);
    // The groups file is small enough to sit in a write buffer, where only the
    // flush meets the full disk.
    EXPECT_EQ(readFile(mountPoint + QStringLiteral("/groups.json")), groupsBefore);
}

} // namespace
