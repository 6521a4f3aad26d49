#include "ui/panels/MenuBarPanel.h"

#include "FakeDesktop.h"
#include "expansion/ExpansionEngine.h"
#include "expansion/KeyboardMonitor.h"
#include "storage/SnippetStore.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/RunTask.h"
#include "testsupport/SnippetFixtures.h"
#include "ui/panels/MenuBarStatusSource.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <functional>
#include <ostream>

// Readable places in failures; Qt's own printer is not gtest's.
static void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << rect.width() << 'x' << rect.height() << '+' << rect.x() << '+' << rect.y();
}

namespace {

// The tray's panel over the shell's services, opened by an icon low on the
// screen as a bottom tray shows it.
class MenuBarPanelTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        services = std::make_unique<ApplicationServices>(desktop.backends());
        runTask(services->snippetStore().hydrationTask());
        status = std::make_unique<MenuBarStatusSource>(MenuBarStatusSource::Collaborators {
            services->engine(), services->accessibility(), KeyboardMonitor::shared(), services->settingsStore()});
        panel = std::make_unique<MenuBarPanel>(MenuBarPanel::Collaborators {
            .store = services->snippetStore(),
            .status = *status,
            .accessibility = services->accessibility(),
            .workspace = services->workspace(),
            .actions = {},
            .activateSnippet = [](Snippet) -> QCoro::Task<> { co_return; },
        });
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        icon = QRect(screen.right() - 40, screen.bottom() - 24, 24, 24);
    }

    void TearDown() override
    {
        panel.reset();
        status.reset();
        services.reset();
        IsolatedDataTest::TearDown();
    }

    // The panel's place as it is first shown, and once the layout requests
    // it posted (the view's, then the panel's) have run.
    std::pair<QRect, QRect> open()
    {
        panel->toggle(icon);
        const QRect shown = panel->geometry();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        return {shown, panel->geometry()};
    }

    void close()
    {
        panel->toggle(icon);
        QCoreApplication::processEvents();
    }

    FakeDesktop desktop;
    std::unique_ptr<ApplicationServices> services;
    std::unique_ptr<MenuBarStatusSource> status;
    std::unique_ptr<MenuBarPanel> panel;
    QRect icon;
};

struct Change
{
    const char *name;
    std::function<void(ApplicationServices &)> apply;
};

// Each opening shows the panel at once at the height its content gives it,
// right above the icon, whatever changed while it was closed; opened again
// unchanged, it comes back at the same place.
TEST_F(MenuBarPanelTest, OpensAtItsSettledHeightRightAboveTheIcon)
{
    const QList<Change> changes {
        {"nothing", [](ApplicationServices &) {}},
        {"manySnippets",
            [](ApplicationServices &services) {
                for (int index = 0; index < 40; ++index)
                    services.snippetStore().addSnippet(SnippetFixtures::snippet(u";s%1"_qs.arg(index)));
            }},
        {"paused", [](ApplicationServices &services) { services.engine().stop(); }},
        {"oneUsed",
            [](ApplicationServices &services) {
                services.snippetStore().recordUsage(services.snippetStore().snippets().constFirst());
            }},
        {"emptied",
            [](ApplicationServices &services) {
                for (const Snippet &snippet : services.snippetStore().snippets())
                    services.snippetStore().deleteSnippetPermanently(snippet.id);
            }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(*services);
        const auto [shown, settled] = open();
        EXPECT_EQ(shown, settled);
        EXPECT_EQ(settled.bottom() + 1, icon.top()) << "right above the icon";
        close();
        const auto [again, againSettled] = open();
        EXPECT_EQ(again, settled) << "the same place on the next opening";
        close();
    }
}

} // namespace
