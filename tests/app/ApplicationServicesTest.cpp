#include "app/ApplicationServices.h"

#include "FakeDesktop.h"
#include "expansion/AccessibilityService.h"
#include "expansion/ExpansionEngine.h"
#include "macros/MacroEvaluator.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/RunTask.h"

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

} // namespace
