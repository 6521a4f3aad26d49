#include "app/TrayIcon.h"

#include "FakeDesktop.h"
#include "app/ShellWindows.h"
#include "expansion/KeyboardMonitor.h"
#include "storage/SnippetStore.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/RunTask.h"
#include "ui/panels/MenuBarStatusSource.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace {

class PanelToggles final : public ShellWindows
{
public:
    QWidget &showMainWindow() override { return m_window; }
    void showPreferences() override { }
    void toggleMenuBarPanel(const QRect &) override { ++toggles; }

    int toggles = 0;

private:
    QWidget m_window;
};

struct Activation
{
    QSystemTrayIcon::ActivationReason reason;
    int toggles;
};

// What each way of activating the icon does to the panel. A click within
// the double-click time of the one before reaches the icon as a double click
// alone, and the user meant a click: the panel picked from and closed a
// moment ago opens again.
class TrayIconActivationTest : public IsolatedDataTest, public testing::WithParamInterface<Activation>
{ };

TEST_P(TrayIconActivationTest, ClicksToggleThePanelAndTheMenuButtonsDoNot)
{
    FakeDesktop desktop;
    ApplicationServices services(desktop.backends());
    runTask(services.snippetStore().hydrationTask());
    MenuBarStatusSource status(
        {services.engine(), services.accessibility(), KeyboardMonitor::shared(), services.settingsStore()});
    PanelToggles windows;
    TrayIcon tray(status, services.settingsStore(), windows, {});
    auto *icon = tray.findChild<QSystemTrayIcon *>();
    ASSERT_TRUE(icon);

    emit icon->activated(GetParam().reason);

    EXPECT_EQ(windows.toggles, GetParam().toggles);
}

INSTANTIATE_TEST_SUITE_P(Reasons, TrayIconActivationTest,
    testing::Values(Activation {QSystemTrayIcon::Trigger, 1}, Activation {QSystemTrayIcon::DoubleClick, 1},
        Activation {QSystemTrayIcon::Context, 0}, Activation {QSystemTrayIcon::MiddleClick, 0}));

} // namespace
