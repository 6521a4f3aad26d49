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
#include <QTimer>

#include <memory>

namespace {

class SnippetStoreDiskFilesTest : public IsolatedDataTest
{
protected:
    SnippetImageStore images;
    PersistenceService persistence {images};
    SnippetStoreDiskFiles files {persistence, images};
};

// The malformed record is kept as written, not dropped by the next save.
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
    ASSERT_EQ(loaded.readError, std::nullopt);
    EXPECT_EQ(loaded.versions.size(), 2);
    const QStringList lines = log.messages(QStringLiteral("PersistenceService.load"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(),
        QStringLiteral("Keeping a record of versions.json as written, as it cannot be read: missing key \"savedAt\""));
    EXPECT_EQ(files.unreadEntries(LibraryFile::Versions), QStringList {QStringLiteral(";v")});

    ASSERT_EQ(files.saveVersions(loaded.versions), std::nullopt);
    EXPECT_TRUE(readFile(dataPath(QStringLiteral("versions.json"))).contains(QByteArray::fromStdString(broken.dump())));
}

TEST_F(SnippetStoreDiskFilesTest, AnImageSnippetWhoseFileIsGoneLoadsAndTheLossIsLogged)
{
    Snippet image = SnippetFixtures::snippet(QStringLiteral(";img"));
    image.contentType = ContentType::Image;
    image.label = QStringLiteral("kept label");
    ASSERT_FALSE(persistence.saveSnippets({image}));

    LogCapture log;
    const LoadedLibrary loaded = files.loadLibrary();
    ASSERT_FALSE(loaded.snippetsReadError);
    const QList<Snippet> &snippets = loaded.snippets;
    ASSERT_EQ(snippets.size(), 1);
    EXPECT_EQ(snippets.first().label, image.label);
    EXPECT_EQ(log.messages(QStringLiteral("PersistenceService.load")),
        QStringList {QStringLiteral("The image file of snippet %1 is missing; its other data is kept")
                         .arg(JsonText::uuidText(image.id))});
}

// The file format lets an image snippet's record leave its file unnamed; the
// load names the file found by the id, so that editing the snippet keeps its
// image, and only taking the image away or deleting the snippet removes it.
TEST_F(SnippetStoreDiskFilesTest, AnImageWhoseRecordNamesNoFileIsKeptUntilRemoved)
{
    Snippet image = SnippetFixtures::snippet(QStringLiteral(";img"));
    image.contentType = ContentType::Image;
    image.imageData = QByteArray("png bytes");
    ASSERT_TRUE(std::holds_alternative<bool>(images.writeImage(image)));
    ASSERT_FALSE(image.imageFileName);
    ASSERT_EQ(persistence.saveSnippets({image}), std::nullopt);
    const QString imagePath = SnippetImageStore::filePath(image.id);

    SnippetVersionStore versions(files);
    NoSnippetIndex index;
    SnippetStore store(SnippetStore::Collaborators {.files = files, .index = index, .versions = versions});
    ASSERT_TRUE(waitUntil([&] { return store.isHydrated() && !store.isLoading(); }));
    Snippet edited = *store.snippet(image.id);
    EXPECT_EQ(edited.imageFileName, QFileInfo(imagePath).fileName());

    edited.label = QStringLiteral("renamed");
    store.updateSnippet(edited, true, false);
    EXPECT_EQ(readFile(imagePath), QByteArray("png bytes"));

    Snippet removed = *store.snippet(image.id);
    removed.imageFileName.reset();
    store.updateSnippet(removed, false, false);
    EXPECT_FALSE(QFile::exists(imagePath));
}

TEST_F(SnippetStoreDiskFilesTest, EmbeddedImagesMoveToTheirFilesDuringTheLoad)
{
    Snippet image = SnippetFixtures::snippet(QStringLiteral(";img"));
    image.contentType = ContentType::Image;
    image.imageData = QByteArray("png bytes");
    ASSERT_EQ(persistence.saveSnippets({image}), std::nullopt);

    const LoadedLibrary library = files.loadLibrary();
    ASSERT_FALSE(library.snippetsReadError);
    EXPECT_TRUE(library.movedImagesToFiles);
    EXPECT_FALSE(library.snippets.first().imageData);
    EXPECT_EQ(library.groups, QList<SnippetGroup> {});
    EXPECT_EQ(files.readImage(image.id), QByteArray("png bytes"));
}

// The unreadable file is set aside before the store hears of it, unchanged,
// and the new library the store saves takes its place; the groups file,
// which could be read, keeps its groups.
TEST_F(SnippetStoreDiskFilesTest, AnUnreadableLibraryIsSetAsideAndTheNewOneSaved)
{
    writeFile(dataPath(QStringLiteral("snippets.json")), "{ not json");
    const SnippetGroup group = SnippetFixtures::group(QStringLiteral("Work"));
    ASSERT_EQ(persistence.saveGroups({group}), std::nullopt);
    SnippetVersionStore versions(files);
    NoSnippetIndex index;
    SnippetStore store(SnippetStore::Collaborators {.files = files, .index = index, .versions = versions});
    ASSERT_TRUE(waitUntil([&] { return store.isHydrated() && !store.isLoading(); }));
    ASSERT_TRUE(store.lastError());
    ASSERT_EQ(store.unreadableFiles().size(), 1);
    const std::optional<QString> setAside = store.unreadableFiles().first().setAsidePath;
    ASSERT_TRUE(setAside);
    EXPECT_TRUE(QFileInfo(*setAside).fileName().startsWith(QStringLiteral("snippets-unreadable-")));
    EXPECT_EQ(readFile(*setAside), QByteArray("{ not json"));

    store.addSnippet(SnippetFixtures::snippet(QStringLiteral(";new")));
    EXPECT_EQ(store.flushNow(), std::nullopt);
    EXPECT_EQ(SnippetFixtures::abbreviations(
                  PersistenceService::decodeList<Snippet>(readFile(dataPath(QStringLiteral("snippets.json"))))),
        QStringList {QStringLiteral(";new")});
    EXPECT_EQ(
        PersistenceService::decodeList<SnippetGroup>(readFile(dataPath(QStringLiteral("groups.json")))), QList {group});
    EXPECT_EQ(readFile(*setAside), QByteArray("{ not json"));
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
    auto store = std::make_unique<SnippetStore>(
        SnippetStore::Collaborators {.files = files, .index = index, .versions = versions, .saveDelay = saveDelay});
    // The starter group's save may still be under way, the new snippet's is pending.
    ASSERT_TRUE(waitUntil([&] { return store->isHydrated() && !store->isLoading(); }));
    store->addSnippet(SnippetFixtures::snippet(QStringLiteral(";added")));

    // The restore command's order: cancel, then off the main thread (which
    // keeps running meanwhile) wait for the writes under way and restore,
    // then install.
    store->cancelPendingSave();
    QTimer saveWouldBeDue;
    saveWouldBeDue.setSingleShot(true);
    saveWouldBeDue.start(saveDelay);
    store->waitForFileWork();
    const auto restored = persistence.restoreBackup(backupPath);
    ASSERT_TRUE(std::holds_alternative<ExportData>(restored));
    ASSERT_TRUE(waitUntil([&] { return !saveWouldBeDue.isActive(); }));
    store->replaceAllSnippets(std::get<ExportData>(restored).snippets, std::get<ExportData>(restored).groups);
    store.reset(); // and with it every write it had started

    const QByteArray written = readFile(dataPath(QStringLiteral("snippets.json")));
    EXPECT_EQ(SnippetFixtures::abbreviations(PersistenceService::decodeList<Snippet>(written)),
        QStringList {QStringLiteral(";restored")});
}

// Versions written before are not encoded again, yet the file is exactly the
// one a whole encoding gives, also after versions came and went.
TEST_F(SnippetStoreDiskFilesTest, TheVersionsFileIsTheWholeHistoryWhateverWasWrittenBefore)
{
    const Snippet snippet = SnippetFixtures::snippet(QStringLiteral(";v"), QStringLiteral("line \"one\"\ttab"));
    const SnippetVersion first = SnippetVersion::make(snippet, std::nullopt);
    const SnippetVersion second = SnippetVersion::make(snippet, QStringLiteral("Before restore"));
    const SnippetVersion third = SnippetVersion::make(snippet, std::nullopt);
    const QList<QList<SnippetVersion>> histories {{first, second}, {third, first}, {}, {second}};
    for (const QList<SnippetVersion> &history : histories) {
        ASSERT_EQ(files.saveVersions(history), std::nullopt);
        EXPECT_EQ(readFile(dataPath(QStringLiteral("versions.json"))), PersistenceService::encode(history));
    }
}

// The snippet loses its abbreviation first, so the file held its older state
// while the deletion was made; a restart must not bring that state back.
TEST_F(SnippetStoreDiskFilesTest, ASnippetDeletedAfterItsAbbreviationWasClearedStaysDeletedAfterARestart)
{
    const struct
    {
        const char *name;
        void (SnippetStore::*remove)(const QUuid &);
    } deletions[] = {
        {"into Recently Deleted", &SnippetStore::moveToRecentlyDeleted},
        {"for good", &SnippetStore::deleteSnippetPermanently},
    };
    for (const auto &deletion : deletions) {
        SCOPED_TRACE(deletion.name);
        QFile::remove(dataPath(QStringLiteral("snippets.json")));
        const Snippet original = SnippetFixtures::snippet(QStringLiteral(";gone"));
        NoSnippetIndex index;
        {
            SnippetVersionStore versions(files);
            SnippetStore store(SnippetStore::Collaborators {.files = files, .index = index, .versions = versions});
            ASSERT_TRUE(waitUntil([&] { return store.isHydrated() && !store.isLoading(); }));
            store.addSnippet(original);
            ASSERT_EQ(store.flushNow(), std::nullopt);
            Snippet cleared = original;
            cleared.abbreviation.clear();
            store.updateSnippet(cleared, true, false);
            (store.*deletion.remove)(original.id);
            ASSERT_EQ(store.flushNow(), std::nullopt);
        }

        SnippetVersionStore versions(files);
        SnippetStore restarted(SnippetStore::Collaborators {.files = files, .index = index, .versions = versions});
        ASSERT_TRUE(waitUntil([&] { return restarted.isHydrated() && !restarted.isLoading(); }));
        EXPECT_FALSE(restarted.enabledSnippet(QStringLiteral(";gone")));
        const std::optional<Snippet> kept = restarted.snippet(original.id);
        EXPECT_TRUE(!kept || kept->isDeleted());
    }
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
