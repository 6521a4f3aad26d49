#include "storage/PersistenceService.h"

#include "FaultyFileOperations.h"
#include "StorageFixtures.h"

#include "testsupport/IsolatedDataTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

namespace {

using Step = FaultyFileOperations::Step;

// A live library (three files, versions, one image file of a snippet that
// the backup does not hold) and a backup with an image snippet, a text
// snippet, a group and changed settings.
class BackupRestoreTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        Snippet liveImage = makeImageSnippet(QStringLiteral(";old"), "old image");
        ASSERT_TRUE(std::holds_alternative<bool>(images.writeImage(liveImage)));
        ASSERT_FALSE(persistence.saveSnippets({liveImage, makeSnippet(QStringLiteral(";live"))}));
        ASSERT_FALSE(persistence.saveGroups({makeGroup(QStringLiteral("Live"))}));
        ASSERT_FALSE(persistence.saveSettings(AppSettings()));
        ASSERT_FALSE(persistence.saveVersions({SnippetVersion::make(liveImage, std::nullopt)}));

        backup.snippets = {backupImage, makeSnippet(QStringLiteral(";restored"))};
        backup.groups = {makeGroup(QStringLiteral("Restored"))};
        backup.settings.ollamaModel = QStringLiteral("restored-model");
        backup.exportedAt = QDateTime(QDate(2025, 2, 1), QTime(8, 0), Qt::UTC);
        backup.version = QString::fromLatin1(ExportData::currentVersion);
    }

    QString backupPath() const { return QFileInfo(dataFolder()).path() + QStringLiteral("/Verbatix Backup.json"); }

    void writeBackup() { ASSERT_FALSE(persistence.writeBackup(backupPath(), backup)); }

    // Every file below the data folder, hidden ones included, by relative path.
    QMap<QString, QByteArray> libraryState() const
    {
        QMap<QString, QByteArray> state;
        QDirIterator it(dataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            state.insert(QDir(dataFolder()).relativeFilePath(path), readFile(path));
        }
        return state;
    }

    QStringList stagingFolders() const
    {
        return QDir(dataFolder()).entryList({QStringLiteral(".backup-restore-*")}, QDir::Dirs | QDir::Hidden);
    }

    FaultyFileOperations files;
    SnippetImageStore images{files};
    PersistenceService persistence{images, files};
    Snippet backupImage = makeImageSnippet(QStringLiteral(";pic"), "restored image");
    ExportData backup;
};

TEST_F(BackupRestoreTest, ReplacesTheLibraryAndMovesImageBytesToFiles)
{
    writeBackup();
    const QByteArray versionsBefore = readFile(dataPath(QStringLiteral("versions.json")));

    const auto restored = persistence.restoreBackup(backupPath());

    ASSERT_TRUE(std::holds_alternative<ExportData>(restored))
        << std::get<StorageError>(restored).description.toStdString();
    const ExportData &data = std::get<ExportData>(restored);
    ASSERT_EQ(data.snippets.size(), 2);
    EXPECT_FALSE(data.snippets.first().imageData);
    EXPECT_EQ(data.settings.ollamaModel, QStringLiteral("restored-model"));
    EXPECT_EQ(data.version, QStringLiteral("1.0"));

    const QByteArray snippetsFile = readFile(dataPath(QStringLiteral("snippets.json")));
    EXPECT_FALSE(snippetsFile.contains("imageData"));
    EXPECT_EQ(PersistenceService::decodeList<Snippet>(snippetsFile).at(1).abbreviation, QStringLiteral(";restored"));
    const QByteArray groupsFile = readFile(dataPath(QStringLiteral("groups.json")));
    EXPECT_EQ(PersistenceService::decodeList<SnippetGroup>(groupsFile).first().name, QStringLiteral("Restored"));
    EXPECT_EQ(PersistenceService::decode<AppSettings>(readFile(dataPath(QStringLiteral("settings.json")))).ollamaModel,
              QStringLiteral("restored-model"));
    // The live image snippet is not in the backup: its file goes.
    EXPECT_EQ(images.storedImageIds(), QSet<QUuid>{backupImage.id});
    EXPECT_EQ(readFile(SnippetImageStore::filePath(backupImage.id)), QByteArray("restored image"));
    EXPECT_EQ(readFile(dataPath(QStringLiteral("versions.json"))), versionsBefore);
    EXPECT_TRUE(stagingFolders().isEmpty());
}

TEST_F(BackupRestoreTest, AnImageSnippetWithoutBytesOrFileNameLosesItsLeftoverFile)
{
    backupImage.imageData.reset();
    backupImage.imageFileName.reset();
    backup.snippets = {backupImage};
    writeFile(SnippetImageStore::filePath(backupImage.id), "leftover");
    writeBackup();

    ASSERT_TRUE(std::holds_alternative<ExportData>(persistence.restoreBackup(backupPath())));
    EXPECT_TRUE(images.storedImageIds().isEmpty());
}

TEST_F(BackupRestoreTest, SnapshotFillsImageBytesFromTheirFiles)
{
    Snippet stored = makeImageSnippet(QStringLiteral(";a"), "file bytes");
    ASSERT_TRUE(std::holds_alternative<bool>(images.writeImage(stored)));
    Snippet withoutName = makeImageSnippet(QStringLiteral(";b"), {});
    withoutName.imageData.reset();
    withoutName.imageFileName.reset();

    const auto snapshot = persistence.snippetsForBackup({stored, withoutName, makeSnippet(QStringLiteral(";c"))});

    ASSERT_TRUE(std::holds_alternative<QList<Snippet>>(snapshot));
    const QList<Snippet> &snippets = std::get<QList<Snippet>>(snapshot);
    EXPECT_EQ(snippets.at(0).imageData, QByteArray("file bytes"));
    EXPECT_FALSE(snippets.at(1).imageData);
    EXPECT_FALSE(snippets.at(2).imageData);
}

TEST_F(BackupRestoreTest, AMissingImageStopsBothSnapshotAndRestore)
{
    backupImage.imageData.reset();
    const QString expected = QStringLiteral("Backup could not read image data for snippet %1. The existing library was "
                                            "not changed.")
                                 .arg(JsonText::uuidText(backupImage.id));

    const auto snapshot = persistence.snippetsForBackup({backupImage});
    ASSERT_TRUE(std::holds_alternative<StorageError>(snapshot));
    EXPECT_EQ(std::get<StorageError>(snapshot).description, expected);

    backup.snippets = {backupImage};
    writeBackup();
    const auto before = libraryState();
    const auto restored = persistence.restoreBackup(backupPath());
    ASSERT_TRUE(std::holds_alternative<StorageError>(restored));
    EXPECT_EQ(std::get<StorageError>(restored).description, expected);
    EXPECT_EQ(libraryState(), before);
}

TEST_F(BackupRestoreTest, AnInvalidBackupChangesNothing)
{
    const auto before = libraryState();
    for (const QByteArray &content :
         {QByteArray("not json"),
          QByteArray("{\"snippets\": [], \"groups\": [], \"exportedAt\": \"2025-01-31T09:30:00Z\", \"version\": \"1.0\"}"),
          QByteArray("{\"snippets\": [{\"abbreviation\": \";x\"}], \"groups\": [], \"settings\": {}, "
                     "\"exportedAt\": \"2025-01-31T09:30:00Z\", \"version\": \"1.0\"}")}) {
        writeFile(backupPath(), content);
        const auto restored = persistence.restoreBackup(backupPath());
        ASSERT_TRUE(std::holds_alternative<StorageError>(restored)) << content.toStdString();
        EXPECT_EQ(std::get<StorageError>(restored).kind, StorageError::Kind::Decoding);
        EXPECT_EQ(libraryState(), before);
    }
}

struct FailingStep
{
    Step step;
    int callNumber;
};

class RestoreFailureTest : public BackupRestoreTest, public ::testing::WithParamInterface<FailingStep>
{};

// The restore's file steps in order: the staging folder, four staged files
// (three library files and the backup's image), then eight moves: each
// library file aside and in, the live image aside, the backup image in.
TEST_P(RestoreFailureTest, LeavesTheLibraryExactlyAsBefore)
{
    writeBackup();
    const auto before = libraryState();
    files.failCall(GetParam().step, GetParam().callNumber);

    const auto restored = persistence.restoreBackup(backupPath());

    ASSERT_TRUE(std::holds_alternative<StorageError>(restored));
    EXPECT_EQ(std::get<StorageError>(restored).kind, StorageError::Kind::Restore);
    EXPECT_EQ(libraryState(), before);
    EXPECT_TRUE(stagingFolders().isEmpty());
    // The file layer is out of its restoring state: saves land again.
    ASSERT_FALSE(persistence.saveGroups({}));
    EXPECT_EQ(readFile(dataPath(QStringLiteral("groups.json"))), QByteArray("[]"));
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, RestoreFailureTest,
    ::testing::Values(FailingStep{Step::MakeFolder, 1}, FailingStep{Step::Write, 1}, FailingStep{Step::Write, 4},
                      FailingStep{Step::Move, 1}, FailingStep{Step::Move, 2}, FailingStep{Step::Move, 3},
                      FailingStep{Step::Move, 4}, FailingStep{Step::Move, 5}, FailingStep{Step::Move, 6},
                      FailingStep{Step::Move, 7}, FailingStep{Step::Move, 8}));

TEST_F(BackupRestoreTest, AnIncompleteRollbackKeepsTheStagingFolderAndNamesIt)
{
    writeBackup();
    const QByteArray liveSnippets = readFile(dataPath(QStringLiteral("snippets.json")));
    // Moving groups aside fails; putting the old snippets back fails too.
    files.failCall(Step::Move, 3);
    files.failCall(Step::Move, 4);

    const auto restored = persistence.restoreBackup(backupPath());

    ASSERT_TRUE(std::holds_alternative<StorageError>(restored));
    const StorageError &error = std::get<StorageError>(restored);
    EXPECT_EQ(error.kind, StorageError::Kind::RollbackIncomplete);
    EXPECT_TRUE(error.description.startsWith(QStringLiteral("Backup restore failed and rollback was incomplete: ")));
    ASSERT_EQ(stagingFolders().size(), 1);
    const QString staging = dataPath(stagingFolders().first());
    EXPECT_TRUE(error.description.contains(staging)) << error.description.toStdString();
    EXPECT_EQ(readFile(staging + QStringLiteral("/backup-0")), liveSnippets);
}

TEST_F(BackupRestoreTest, ASaveNumberedBeforeTheCommitIsDropped)
{
    writeBackup();
    const auto numberedBefore = persistence.nextSaveSequence(LibraryFile::Snippets);
    ASSERT_TRUE(std::holds_alternative<ExportData>(persistence.restoreBackup(backupPath())));
    const QByteArray restored = readFile(dataPath(QStringLiteral("snippets.json")));

    EXPECT_FALSE(persistence.writeIfCurrent(LibraryFile::Snippets, numberedBefore, "[\"stale\"]"));
    EXPECT_EQ(readFile(dataPath(QStringLiteral("snippets.json"))), restored);
}

TEST_F(BackupRestoreTest, ASaveNumberedBeforeAFailedRestoreIsWritten)
{
    writeBackup();
    const auto numberedBefore = persistence.nextSaveSequence(LibraryFile::Snippets);
    files.failCall(Step::Move, 2);
    ASSERT_TRUE(std::holds_alternative<StorageError>(persistence.restoreBackup(backupPath())));

    EXPECT_FALSE(persistence.writeIfCurrent(LibraryFile::Snippets, numberedBefore, "[]"));
    EXPECT_EQ(readFile(dataPath(QStringLiteral("snippets.json"))), QByteArray("[]"));
}

TEST_F(BackupRestoreTest, ASaveNumberedDuringTheSwapIsDroppedAfterwards)
{
    writeBackup();
    std::optional<PersistenceService::SaveTicket> numberedDuring;
    files.onCall(Step::Move, 1, [&] { numberedDuring = persistence.nextSaveSequence(LibraryFile::Snippets); });
    files.failCall(Step::Move, 2);
    ASSERT_TRUE(std::holds_alternative<StorageError>(persistence.restoreBackup(backupPath())));
    const QByteArray before = readFile(dataPath(QStringLiteral("snippets.json")));

    ASSERT_TRUE(numberedDuring);
    EXPECT_EQ(numberedDuring->epoch, -1);
    // Dropped even though the restore rolled back and the epoch is unchanged.
    EXPECT_FALSE(persistence.writeIfCurrent(LibraryFile::Snippets, *numberedDuring, "[\"during\"]"));
    EXPECT_EQ(readFile(dataPath(QStringLiteral("snippets.json"))), before);
}
TEST_F(BackupRestoreTest, AFileRestoredWhileALoadReadsIsNotSetAside)
{
    writeBackup();
    // The load's read fails, and a restore commits before the load can set
    // the file aside.
    files.failCall(Step::Read, 1);
    files.onCall(Step::Read, 1,
        [&] { ASSERT_TRUE(std::holds_alternative<ExportData>(persistence.restoreBackup(backupPath()))); });

    const auto loaded = persistence.load(LibraryFile::Snippets, PersistenceService::decodeList<Snippet>);

    ASSERT_TRUE(loaded.error);
    EXPECT_TRUE(QDir(dataFolder()).entryList({QStringLiteral("*-unreadable-*")}).isEmpty());
    const QByteArray snippetsFile = readFile(dataPath(QStringLiteral("snippets.json")));
    EXPECT_EQ(PersistenceService::decodeList<Snippet>(snippetsFile).at(1).abbreviation, QStringLiteral(";restored"));
    // Its saves are not refused either.
    ASSERT_FALSE(persistence.saveSnippets({}));
    EXPECT_EQ(readFile(dataPath(QStringLiteral("snippets.json"))), QByteArray("[]"));
}

} // namespace
