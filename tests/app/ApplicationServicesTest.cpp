#include "app/ApplicationServices.h"

#include "FakeDesktop.h"
#include "expansion/AccessibilityService.h"
#include "expansion/ExpansionEngine.h"
#include "macros/MacroEvaluator.h"
#include "storage/PersistenceService.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/RunTask.h"
#include "testsupport/SnippetFixtures.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include <future>
#include <mutex>
#include <thread>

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

TEST_F(ApplicationServicesTest, ARestartFollowsTheGrantButKeepsAPausedEnginePaused)
{
    ApplicationServices &running = start();
    running.restartExpansion();
    EXPECT_FALSE(running.engine().isRunning());
    running.engine().start();
    running.restartExpansion();
    EXPECT_TRUE(running.engine().isRunning());
}

// The library's preview evaluates without a captured selection: a field
// that kept its focus behind a terminal is not where the user works.
TEST_F(ApplicationServicesTest, AnUncapturedSelectionIsReadOnlyInTheFrontmostApplication)
{
    ApplicationServices &running = start();
    auto &provider = static_cast<FakeAccessibilityProvider &>(running.accessibility().provider());
    auto &workspace = static_cast<FakeWorkspace &>(running.workspace());
    provider.setTrustedAndNotify(true);
    provider.setRegisteredProcesses({100});
    provider.focus(FakeAccessibilityProvider::textField(1, 100));
    provider.selection = QStringLiteral("chosen words");
    const auto selected = [&] { return runTask(running.evaluator().evaluate(QStringLiteral("[{{selected}}]"))); };

    workspace.setFrontmost(RunningApplication {QStringLiteral("xterm"), QStringLiteral("XTerm"), 200});
    EXPECT_EQ(selected().expandedContent, QStringLiteral("[]"));
    EXPECT_EQ(provider.elementReadCount, 0);

    workspace.setFrontmost(RunningApplication {QStringLiteral("app"), QStringLiteral("App"), 100});
    EXPECT_EQ(selected().expandedContent, QStringLiteral("[chosen words]"));
}

// Expansions, scripts included, read the clipboard through the desktop's
// bounded read: Qt's own waits seconds on an owner that does not answer.
TEST_F(ApplicationServicesTest, TheClipboardIsReadWithinTheDesktopsBound)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("read without a bound"));
    desktop.scripts.setHandler([](const ScriptServiceRequest &request) -> FakeScriptService::Outcome {
        return ScriptServiceReply {request.clipboardContents};
    });
    ApplicationServices &running = start();
    auto &pasteboard = static_cast<FakePasteboard &>(running.pasteboard());
    pasteboard.copyByAnotherProgram(Pasteboard::Selection::clipboard, plainTextContent(QStringLiteral("theirs")));
    const auto expanded = [&] {
        return runTask(running.evaluator().evaluate(QStringLiteral("[{{clipboard}}|{{js:getClipboard()}}]")))
            .expandedContent;
    };

    EXPECT_EQ(expanded(), QStringLiteral("[theirs|theirs]"));
    pasteboard.ownerAnswers = false;
    EXPECT_EQ(expanded(), QStringLiteral("[|]"));
}

// A save the store queued before the flush, still waiting for the store's
// file thread when the flush begins, must not put back the library it saw,
// which lacks the snippet added just before the flush. Another thread holds
// the image files while the flush starts, so that the store's file thread
// waits on the removal of a deleted snippet's image first.
TEST_F(ApplicationServicesTest, TheFlushLeavesTheNewestLibraryOnDiskWhateverSavesWereQueued)
{
    ApplicationServices &running = start();
    SnippetStore &store = running.snippetStore();
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&held, released = release.get_future()] {
        const std::lock_guard guard(SnippetImageStore::shared().accessLock());
        held.set_value();
        released.wait();
    });
    held.get_future().wait();
    const Snippet gone = SnippetFixtures::snippet(QStringLiteral(";gone"));
    store.addSnippet(gone);
    store.deleteSnippetsPermanently({gone});
    store.saveNow();
    store.addSnippet(SnippetFixtures::snippet(QStringLiteral(";new"), QStringLiteral("kept")));

    LibraryFlush flush = running.libraryFlush();
    flush.cancelPendingSaves = [cancel = flush.cancelPendingSaves, &release] {
        cancel();
        release.set_value();
    };
    flush.run([](LibraryFlush::Step, const QString &description) { ADD_FAILURE() << description.toStdString(); });
    store.waitForFileWork();
    holder.join();

    QFile file(PersistenceService::shared().filePath(LibraryFile::Snippets));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(R"(";new")"));
}

} // namespace
