#include "base/AtomicFile.h"

#include "testsupport/FileSizeLimit.h"
#include "testsupport/FullFileSystem.h"
#include "testsupport/IsolatedDataTest.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace {

class AtomicFileTest : public IsolatedDataTest
{};

TEST_F(AtomicFileTest, ReplacesTheWholeFile)
{
    const QString path = dataPath(QStringLiteral("snippets.json"));
    writeFile(path, QByteArray(1000, 'x'));
    ASSERT_FALSE(AtomicFile::write(path, "short"));
    EXPECT_EQ(readFile(path), QByteArray("short"));
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList{QStringLiteral("snippets.json")});
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFileUntouched)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    const QString path = dataPath(QStringLiteral("snippets.json"));
    const QByteArray original("{\"precious\": true}\n");
    writeFile(path, original);
    QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::ExeOwner);

    const std::optional<FileError> error = AtomicFile::write(path, "{}");

    QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->path, path);
    EXPECT_FALSE(error->detail.isEmpty());
    EXPECT_EQ(readFile(path), original);
}

TEST_F(AtomicFileTest, WriteCutShortByTheFileSizeLimitLeavesTheOldFileUntouched)
{
    const QString path = dataPath(QStringLiteral("snippets.json"));
    const QByteArray original(100, 'o');
    writeFile(path, original);
    std::optional<FileError> error;
    {
        const FileSizeLimit limit(4096);
        error = AtomicFile::write(path, QByteArray(64 * 1024, 'n'));
    }

    ASSERT_TRUE(error);
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList{QStringLiteral("snippets.json")});
}

TEST_F(AtomicFileTest, ASmallWriteOnAFullFileSystemLeavesTheOldFileUntouched)
{
    // Bytes that fit the write buffer meet the full disk only when flushed.
    const QString folder = dataPath(QStringLiteral("small"));
    auto mounted = FullFileSystem::mount(folder, 64 * 1024);
    if (const QString *refusal = std::get_if<QString>(&mounted))
        GTEST_SKIP() << "needs a size-limited tmpfs: " << refusal->toStdString();
    const QString path = folder + QStringLiteral("/groups.json");
    writeFile(path, "[\"old\"]");
    std::get<FullFileSystem>(mounted).fill();

    const std::optional<FileError> error = AtomicFile::write(path, QByteArray(200, 'n'));

    ASSERT_TRUE(error);
    EXPECT_EQ(readFile(path), QByteArray("[\"old\"]"));
}

// Contents written piece by piece that end early, however they end, leave
// the old file whole and no temporary file beside it.
struct CutShortCase
{
    const char *name;
    // Writes a first piece, then fails the way of the case.
    std::function<bool(QIODevice &)> contents;
};

class StreamedWriteCutShortTest : public AtomicFileTest, public ::testing::WithParamInterface<CutShortCase>
{ };

TEST_P(StreamedWriteCutShortTest, LeavesTheOldFileWhole)
{
    const QString path = dataPath(QStringLiteral("snippets.json"));
    const QByteArray original(100, 'o');
    writeFile(path, original);
    std::optional<FileError> error;
    bool threw = false;
    try {
        const FileSizeLimit limit(64 * 1024);
        error = AtomicFile::write(path, GetParam().contents);
    } catch (const std::runtime_error &) {
        threw = true;
    }

    EXPECT_TRUE(error || threw);
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList {QStringLiteral("snippets.json")});
}

// Past the file size limit of the test, as a full disk would stop it.
bool writePastTheSizeLimit(QIODevice &file)
{
    for (int piece = 0; piece < 64; ++piece) {
        if (file.write(QByteArray(4096, 'n')) != 4096)
            return false;
    }
    return true;
}

INSTANTIATE_TEST_SUITE_P(Ends, StreamedWriteCutShortTest,
    ::testing::Values(CutShortCase {"SizeLimit", writePastTheSizeLimit},
        CutShortCase {"ContentsGiveUp",
            [](QIODevice &file) {
                file.write(QByteArray(20'000, 'n'));
                return false;
            }},
        CutShortCase {"ContentsThrow",
            [](QIODevice &file) -> bool {
                file.write(QByteArray(20'000, 'n'));
                throw std::runtime_error("encoding failed");
            }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AtomicFileTest, WriteIntoMissingFolderFails)
{
    const std::optional<FileError> error = AtomicFile::write(dataPath(QStringLiteral("none/x.json")), "{}");
    EXPECT_TRUE(error);
}

} // namespace
