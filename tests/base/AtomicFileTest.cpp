#include "base/AtomicFile.h"

#include "testsupport/FullFileSystem.h"
#include "testsupport/IsolatedDataTest.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>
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
    // Unlike folder permissions, the size limit also binds root, so this
    // failure is reproducible on any machine.
    const QString path = dataPath(QStringLiteral("snippets.json"));
    const QByteArray original(100, 'o');
    writeFile(path, original);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    const std::optional<FileError> error = AtomicFile::write(path, QByteArray(64 * 1024, 'n'));

    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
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

TEST_F(AtomicFileTest, WriteIntoMissingFolderFails)
{
    const std::optional<FileError> error = AtomicFile::write(dataPath(QStringLiteral("none/x.json")), "{}");
    EXPECT_TRUE(error);
}

} // namespace
