#include "app/ApplicationServices.h"

#include "FakeDesktop.h"
#include "expansion/ExpansionEngine.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/RunTask.h"

#include <QDir>

namespace {

class ApplicationServicesTest : public IsolatedDataTest
{
protected:
    void TearDown() override
    {
        services.reset();
        IsolatedDataTest::TearDown();
    }

    ApplicationServices &start()
    {
        services = std::make_unique<ApplicationServices>(desktop.backends());
        runTask(services->snippetStore().hydrationTask());
        EXPECT_TRUE(waitUntil([&] { return services->versionStore().isHydrated(); }));
        return *services;
    }

    FakeDesktop desktop;
    std::unique_ptr<ApplicationServices> services;
};

// A library file that could not be read is the user's: the shutdown flush
// writes the other files and leaves it alone.
TEST_F(ApplicationServicesTest, TheFlushLeavesTheFilesOfAStoreThatFailedToLoad)
{
    writeFile(dataPath(QStringLiteral("snippets.json")), "{ not json");
    ApplicationServices &running = start();
    ASSERT_FALSE(running.snippetStore().mayWriteFiles());
    const QStringList before = QDir(dataFolder()).entryList(QDir::Files);

    QStringList failures;
    running.libraryFlush().run([&](LibraryFlush::Step, const QString &error) { failures << error; });

    EXPECT_TRUE(failures.isEmpty());
    for (const QString &file : before)
        EXPECT_TRUE(QDir(dataFolder()).exists(file)) << file.toStdString();
    // The unreadable file was set aside; nothing takes its place.
    EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("snippets.json"))));
    EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("groups.json"))));
    EXPECT_TRUE(QFile::exists(dataPath(QStringLiteral("settings.json"))));
}

TEST_F(ApplicationServicesTest, ARestartFollowsTheGrantButKeepsAPausedEnginePaused)
{
    ApplicationServices &running = start();
    running.restartExpansion();
    EXPECT_FALSE(running.engine().isRunning());
    running.engine().start();
    running.restartExpansion();
    EXPECT_TRUE(running.engine().isRunning());
}

} // namespace
