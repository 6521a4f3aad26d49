#include "app/ApplicationServices.h"

#include "FakeDesktop.h"
#include "expansion/ExpansionEngine.h"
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

} // namespace
