#include "storage/PersistenceService.h"

#include "FaultyFileOperations.h"
#include "StorageFixtures.h"

#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LogCapture.h"

#include <QBuffer>
#include <QDir>

#include <sys/resource.h>

#include <csignal>

namespace {

using Step = FaultyFileOperations::Step;

class PersistenceServiceTest : public IsolatedDataTest
{
protected:
    FaultyFileOperations files;
    SnippetImageStore images{files};
    PersistenceService persistence{images, files};

    QByteArray snippetsFile() { return readFile(dataPath(QStringLiteral("snippets.json"))); }
    QStringList dataFolderEntries() const { return QDir(dataFolder()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(PersistenceServiceTest, WritesEachFileAsPrettyJsonWithSortedKeys)
{
    const Snippet snippet = makeSnippet(QStringLiteral(";sig"));
    ASSERT_FALSE(persistence.saveSnippets({snippet}));
    ASSERT_FALSE(persistence.saveGroups({makeGroup(QStringLiteral("Work"))}));
    ASSERT_FALSE(persistence.saveSettings(AppSettings()));
    ASSERT_FALSE(persistence.saveVersions({SnippetVersion::make(snippet, std::nullopt)}));

    EXPECT_EQ(dataFolderEntries(),
        (QStringList{QStringLiteral("groups.json"), QStringLiteral("settings.json"), QStringLiteral("snippets.json"),
            QStringLiteral("versions.json")}));
    const QString text = QString::fromUtf8(snippetsFile());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[\n  {\n    \"abbreviation\": \";sig\",\n"))) << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("\"createdAt\": \"2025-01-31T09:30:00Z\"")),
        text.indexOf(QStringLiteral("\"id\": \"") + JsonText::uuidText(snippet.id)));
    const QList<Snippet> read = PersistenceService::decodeList<Snippet>(snippetsFile());
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first().abbreviation, QStringLiteral(";sig"));
}

TEST_F(PersistenceServiceTest, ListsAreWrittenAsTheWholeArrayPrettyPrinted)
{
    Snippet multiline = makeSnippet(QStringLiteral(";two"), QStringLiteral("line one\nline two"));
    multiline.tags = {QStringLiteral("a"), QStringLiteral("b")};
    const QList<Snippet> lists[] = {
        {}, {makeSnippet(QStringLiteral(";one"))}, {multiline, makeSnippet(QStringLiteral(";x"))}};
    for (const QList<Snippet> &list : lists) {
        EXPECT_EQ(PersistenceService::encode(list), JsonText::pretty(Json(list)));
        // A save writes the same text into the file as it encodes it.
        ASSERT_FALSE(persistence.saveSnippets(list));
        EXPECT_EQ(snippetsFile(), JsonText::pretty(Json(list)));
    }
}

TEST_F(PersistenceServiceTest, RecreatesADeletedDataFolderBeforeWriting)
{
    ASSERT_TRUE(QDir(dataFolder()).removeRecursively());
    ASSERT_FALSE(persistence.saveSettings(AppSettings()));
    EXPECT_TRUE(QFileInfo::exists(dataPath(QStringLiteral("settings.json"))));
}

struct StaleSaveCase
{
    const char *name;
    // Which of two tickets, taken 1 then 2, reaches the write lock first.
    bool newerFirst;
    QByteArray expected;
};

class StaleSaveTest : public PersistenceServiceTest, public ::testing::WithParamInterface<StaleSaveCase>
{ };

TEST_P(StaleSaveTest, AnOlderSaveNeverReplacesANewerOne)
{
    const auto first = persistence.nextSaveSequence(LibraryFile::Snippets);
    const auto second = persistence.nextSaveSequence(LibraryFile::Snippets);
    if (GetParam().newerFirst) {
        ASSERT_FALSE(persistence.writeIfCurrent(LibraryFile::Snippets, second, "[2]"));
        ASSERT_FALSE(persistence.writeIfCurrent(LibraryFile::Snippets, first, "[1]"));
        EXPECT_EQ(files.callCount(Step::Write), 1);
    } else {
        ASSERT_FALSE(persistence.writeIfCurrent(LibraryFile::Snippets, first, "[1]"));
        ASSERT_FALSE(persistence.writeIfCurrent(LibraryFile::Snippets, second, "[2]"));
        EXPECT_EQ(files.callCount(Step::Write), 2);
    }
    EXPECT_EQ(snippetsFile(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Orders, StaleSaveTest,
    ::testing::Values(
        StaleSaveCase{"NewerFirstDropsOlder", true, "[2]"}, StaleSaveCase{"InOrderWritesBoth", false, "[2]"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PersistenceServiceTest, SequencesAreCountedPerFile)
{
    const auto olderGroups = persistence.nextSaveSequence(LibraryFile::Groups);
    ASSERT_FALSE(persistence.saveSnippets({}));
    ASSERT_FALSE(persistence.writeIfCurrent(LibraryFile::Groups, olderGroups, "[]"));
    EXPECT_TRUE(QFileInfo::exists(dataPath(QStringLiteral("groups.json"))));
}

TEST_F(PersistenceServiceTest, AFailedWriteBlocksOlderSavesAndIsTheirOutcomeToo)
{
    ASSERT_FALSE(persistence.saveSnippets({}));
    const QByteArray before = snippetsFile();
    const auto older = persistence.nextSaveSequence(LibraryFile::Snippets);
    files.failCall(Step::Write, 1);

    const std::optional<StorageError> error = persistence.saveSnippets({makeSnippet(QStringLiteral("a"))});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, StorageError::Kind::Writing);
    EXPECT_EQ(error->description, QStringLiteral("The file “snippets.json” could not be saved: injected failure"));

    // Whoever waits on the older save must hear that its contents are not on disk.
    const std::optional<StorageError> superseded
        = persistence.writeIfCurrent(LibraryFile::Snippets, older, "[\"older\"]");
    ASSERT_TRUE(superseded);
    EXPECT_EQ(superseded->description, error->description);
    EXPECT_EQ(snippetsFile(), before);
}

TEST_F(PersistenceServiceTest, AWriteCutShortLeavesTheOldFileByteIdentical)
{
    // A real failure, not an injected one: the file size limit stops the
    // write part-way, as a full disk would.
    ASSERT_FALSE(persistence.saveSnippets({makeSnippet(QStringLiteral("kept"))}));
    const QByteArray before = snippetsFile();
    QList<Snippet> large;
    for (int i = 0; i < 200; ++i)
        large.append(makeSnippet(QStringLiteral("s%1").arg(i), QString(100, u'x')));
    rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    const std::optional<StorageError> error = persistence.saveSnippets(large);

    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(error);
    EXPECT_EQ(snippetsFile(), before);
    EXPECT_EQ(dataFolderEntries(), QStringList{QStringLiteral("snippets.json")});
}

TEST_F(PersistenceServiceTest, SkipsMalformedSnippetsOneByOneWithLogLines)
{
    const QString validId = JsonText::uuidText(QUuid::createUuid());
    const QByteArray bytes
        = "[1, {\"id\": \"" + validId.toUtf8() + "\", \"abbreviation\": \";ok\"}, {\"abbreviation\": \";noid\"}]";
    const LogCapture log;

    const QList<Snippet> snippets = PersistenceService::loadSnippets(bytes);

    ASSERT_EQ(snippets.size(), 1);
    EXPECT_EQ(snippets.first().abbreviation, QStringLiteral(";ok"));
    EXPECT_EQ(log.messages(QStringLiteral("PersistenceService.load")),
        (QStringList{QStringLiteral("Skipping malformed snippet during load: missing key \"id\""),
            QStringLiteral("Dropped 2 malformed snippet(s) during load.")}));
}

// The shutdown flush writes through these saves too, not the stores' own.
TEST_F(PersistenceServiceTest, EverySaveOfAListFilePutsBackTheRecordsItsLoadKept)
{
    const QByteArray unread = "{\"abbreviation\": \";bad\",   \"id\": \"not-a-uuid\"}";
    for (const LibraryFile file : {LibraryFile::Snippets, LibraryFile::Versions}) {
        persistence.keepUnreadRecords(file, {UnreadRecord {unread, QStringLiteral(";bad"), "invalid UUID"}});
        const Snippet snippet = makeSnippet(QStringLiteral(";ok"));
        for (int save = 0; save < 2; ++save) {
            ASSERT_FALSE(file == LibraryFile::Snippets
                    ? persistence.saveSnippets({snippet})
                    : persistence.saveVersions({SnippetVersion::make(snippet, std::nullopt)}));
        }
        const QByteArray written = readFile(dataPath(fileNameOf(file)));
        EXPECT_EQ(written.count(unread), 1) << written.toStdString();
        QBuffer writtenFile;
        writtenFile.setData(written);
        writtenFile.open(QIODevice::ReadOnly);
        const QList<UnreadRecord> readBack = file == LibraryFile::Snippets
            ? PersistenceService::readSnippets(writtenFile).unread
            : PersistenceService::readVersions(writtenFile).unread;
        ASSERT_EQ(readBack.size(), 1);
        EXPECT_EQ(readBack.first().text, unread);
        EXPECT_EQ(persistence.unreadEntries(file), QStringList {QStringLiteral(";bad")});
    }
}

TEST_F(PersistenceServiceTest, SnippetReaderEmptyArrayAndWrongTopLevel)
{
    const LogCapture log;
    EXPECT_TRUE(PersistenceService::loadSnippets("[]").isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_THROW(PersistenceService::loadSnippets("{\"snippets\": []}"), JsonDecodeError);
    EXPECT_THROW(PersistenceService::loadSnippets("[{"), JsonDecodeError);
}

TEST_F(PersistenceServiceTest, LoadOfAMissingFileIsNoDataAndNoError)
{
    const auto loaded = persistence.load(LibraryFile::Groups, PersistenceService::decodeList<SnippetGroup>);
    EXPECT_FALSE(loaded.value);
    EXPECT_FALSE(loaded.error);
}

class UnusableFileTest : public PersistenceServiceTest, public ::testing::WithParamInterface<LibraryFile>
{
protected:
    std::optional<StorageError> loadAndDecode()
    {
        return persistence
            .load(GetParam(), [](const QByteArray &bytes) { return PersistenceService::decode<Json>(bytes); })
            .error;
    }
    QString livePath() { return persistence.filePath(GetParam()); }
};

TEST_P(UnusableFileTest, AnUndecodableFileIsSetAsideBeforeAnySave)
{
    const QByteArray broken = "{\"truncated\": ";
    writeFile(livePath(), broken);

    const std::optional<StorageError> error = loadAndDecode();

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, StorageError::Kind::Decoding);
    const QString base = QFileInfo(livePath()).completeBaseName();
    const QStringList kept = QDir(dataFolder()).entryList({base + QStringLiteral("-unreadable-*.json")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(error->description.endsWith(QStringLiteral("It was kept as “%1”.").arg(dataPath(kept.first()))))
        << error->description.toStdString();
    EXPECT_EQ(readFile(dataPath(kept.first())), broken);
    EXPECT_FALSE(QFileInfo::exists(livePath()));

    ASSERT_FALSE(persistence.writeIfCurrent(GetParam(), persistence.nextSaveSequence(GetParam()), "[]"));
    EXPECT_EQ(readFile(dataPath(kept.first())), broken);
}

TEST_P(UnusableFileTest, AnUnreadableFileThatCannotBeMovedBlocksItsSaves)
{
    writeFile(livePath(), "[]");
    files.failCall(Step::Read, 1);
    files.failEveryCall(Step::Move);

    const std::optional<StorageError> error = loadAndDecode();

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, StorageError::Kind::Reading);
    EXPECT_TRUE(error->description.endsWith(QStringLiteral("It was left in place and will not be overwritten.")));
    const std::optional<StorageError> saved
        = persistence.writeIfCurrent(GetParam(), persistence.nextSaveSequence(GetParam()), "[\"new\"]");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->kind, StorageError::Kind::KeptUnreadableFile);
    EXPECT_EQ(readFile(livePath()), QByteArray("[]"));
}

INSTANTIATE_TEST_SUITE_P(EveryLibraryFile, UnusableFileTest, ::testing::ValuesIn(allLibraryFiles),
    [](const auto &info) { return QFileInfo(fileNameOf(info.param)).completeBaseName().toStdString(); });

} // namespace
