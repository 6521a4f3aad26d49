#include "ui/editor/model/SnippetPreviewRuns.h"
#include "macros/MacroEvaluator.h"
#include "platform/linux/LinuxScriptServiceConnection.h"
#include "platform/linux/ScriptRunnerLauncher.h"
#include "providers/JavaScriptRunner.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LoadedLibraryStores.h"
#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct RunawayCase
{
    const char *name;
    QString script;
    bool warns;
};

class RunawayScript : public ::testing::TestWithParam<RunawayCase>
{ };

TEST_P(RunawayScript, IsJudgedByItsTextWithoutSpaces)
{
    EXPECT_EQ(SnippetPreviewRuns::looksLikeRunawayScript(GetParam().script), GetParam().warns);
}

INSTANTIATE_TEST_SUITE_P(Scripts, RunawayScript,
    ::testing::Values(RunawayCase {"SpacedWhileTrue", u"while (true) {}"_qs, true},
        RunawayCase {"WhileOne", u"let i = 0; while(1) i++"_qs, true},
        RunawayCase {"EmptyFor", u"for ( ; ; ) {}"_qs, true},
        RunawayCase {"EmptyDoWhile", u"do { } while ( true )"_qs, true},
        RunawayCase {"TabKeepsItApart", u"while\t(true) {}"_qs, false},
        RunawayCase {"DoWithABodyStillLoopsOnTrue", u"do { x++ } while (true)"_qs, true},
        RunawayCase {"DoWithACondition", u"do { x++ } while (x < 3)"_qs, false},
        RunawayCase {"CapitalLetter", u"While(true) {}"_qs, false},
        RunawayCase {"BoundedLoop", u"for (let i = 0; i < 3; i++) {}"_qs, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The preview's runs against the real script runner, with the application's
// time limit: a shorter one would end ordinary scripts on a busy machine.
class SnippetPreviewRunsTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        library = std::make_unique<LoadedLibraryStores>(QList<Snippet> {});
        ASSERT_TRUE(library->loaded);
        runs = std::make_unique<SnippetPreviewRuns>(
            SnippetPreviewRuns::Collaborators {scripts, evaluator, *library->store});
    }

    void TearDown() override
    {
        // Runs still in flight finish against a runner that is still there.
        waitUntil([this] { return !runs->isScriptRunning() && !runs->isEvaluating(); }, runsCeiling);
        runs.reset();
        library.reset();
        IsolatedDataTest::TearDown();
    }

    int slotsInUse() const { return 4 - runSlots.available(); }

    // Past an endless script's time limit and a run after it.
    static constexpr std::chrono::milliseconds runsCeiling {30s};

    JavaScriptRunSlots runSlots {4};
    JavaScriptRunner scripts {LinuxScriptServiceConnection::connector(
                                  std::make_shared<ScriptRunnerLauncher>(ScriptRunnerLauncher::defaultRunnerPath())),
        [] { return QtFuture::makeReadyFuture(QString()); }, JavaScriptRunner::defaultMaxExecutionTime, runSlots};
    MacroEvaluator evaluator {{}};
    std::unique_ptr<LoadedLibraryStores> library;
    std::unique_ptr<SnippetPreviewRuns> runs;
};

TEST_F(SnippetPreviewRunsTest, AnEndlessScriptShowsTheTimeOut)
{
    runs->follow(ContentType::JavaScript, u"while(true){}"_qs);
    EXPECT_TRUE(waitUntil([&] { return !runs->scriptOutput().isEmpty(); }, runsCeiling));
    EXPECT_EQ(runs->scriptOutput(), u"[JS Error: JavaScript execution timed out]"_qs);
}

TEST_F(SnippetPreviewRunsTest, FastEditsHoldOneRunnerSlotAndTheNewestContentWins)
{
    runs->follow(ContentType::JavaScript, u"while(true){}"_qs);
    int mostSlots = slotsInUse();
    QStringList shown;
    QObject::connect(runs.get(), &SnippetPreviewRuns::scriptOutputChanged, [&] { shown << runs->scriptOutput(); });
    for (int edit = 1; edit <= 10; ++edit) {
        runs->follow(ContentType::JavaScript, u"return %1"_qs.arg(edit));
        waitUntil(
            [&] {
                mostSlots = std::max(mostSlots, slotsInUse());
                return false;
            },
            10ms);
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            mostSlots = std::max(mostSlots, slotsInUse());
            return !runs->isScriptRunning();
        },
        runsCeiling));
    EXPECT_LE(mostSlots, 1);
    EXPECT_EQ(shown, QStringList({u"10"_qs})) << "the superseded runs' results are dropped";
}

TEST_F(SnippetPreviewRunsTest, PreviewsMacrosWithoutAskingAndFollowsTypeAndContent)
{
    runs->follow(ContentType::PlainText, u"Hi {{input}}, {{ai:Say hello}}"_qs);
    ASSERT_TRUE(waitUntil([&] { return !runs->isEvaluating(); }));
    EXPECT_EQ(runs->expandedContent(), u"Hi [Input], [AI: Say hello]"_qs);

    // A script's content is not evaluated; back to text with that content,
    // the preview must show it, not the earlier text's expansion.
    runs->follow(ContentType::JavaScript, u"B {{input:second}}"_qs);
    runs->follow(ContentType::PlainText, u"B {{input:second}}"_qs);
    ASSERT_TRUE(waitUntil([&] { return !runs->isEvaluating(); }));
    EXPECT_EQ(runs->expandedContent(), u"B [second]"_qs);
    EXPECT_TRUE(runs->scriptOutput().isEmpty());
}

} // namespace
