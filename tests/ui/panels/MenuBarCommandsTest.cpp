#include "ui/panels/MenuBarCommands.h"
#include "testsupport/QtPrinters.h"
#include "ui/panels/MenuBarListModel.h"
#include "ui/panels/MenuBarPanel.h"

#include <gtest/gtest.h>

namespace {

using MenuBarCommands::Action;

struct StatusCase
{
    const char *name;
    bool isRunning;
    bool isAccessibilityEnabled;
    bool isMonitoring;
    int count;
    QString statusText;
    QString accessibleText;
    // The command column's titles, and the search command's shortcut text.
    QStringList titles;
    QString searchShortcut;
};

class MenuBarStatusTest : public ::testing::TestWithParam<StatusCase>
{ };

TEST_P(MenuBarStatusTest, HeaderAndCommandsFollowTheState)
{
    const StatusCase &c = GetParam();
    const MenuBarCommands::Status status {
        c.isRunning, c.isAccessibilityEnabled, c.isMonitoring, c.count, u"Super+Shift+T"_qs};
    EXPECT_EQ(status.statusText(), c.statusText);
    EXPECT_EQ(status.accessibleText(), c.accessibleText);
    EXPECT_EQ(status.countText().isEmpty(), c.count < 1);
    QStringList titles;
    QString searchShortcut;
    for (const MenuBarCommands::Command &command : MenuBarCommands::commands(status)) {
        titles << command.title;
        if (command.action == Action::OpenQuickSearch)
            searchShortcut = command.shortcut;
    }
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(searchShortcut, c.searchShortcut);
}

const QStringList withAccess {u"Pause Expansion"_qs, u"New Snippet..."_qs, u"Quick Create..."_qs,
    u"Search Snippets..."_qs, u"Clipboard History..."_qs};
const QStringList withoutAccess {u"Pause Expansion"_qs, u"Request Assistive Typing Access..."_qs,
    u"Open Accessibility Settings..."_qs, u"New Snippet..."_qs, u"Quick Create..."_qs, u"Search Snippets..."_qs,
    u"Clipboard History..."_qs};

QStringList paused(QStringList titles)
{
    titles[0] = u"Resume Expansion"_qs;
    return titles;
}

INSTANTIATE_TEST_SUITE_P(States, MenuBarStatusTest,
    ::testing::Values(StatusCase {"active", true, true, true, 0, u"Verbatix Active"_qs, u"Verbatix Active"_qs,
                          withAccess, u"Super+Shift+T"_qs},
        // The wording is the same for one.
        StatusCase {"activeCounted", true, true, true, 1, u"Verbatix Active"_qs,
            u"Verbatix Active, 1 expansions today"_qs, withAccess, u"Super+Shift+T"_qs},
        StatusCase {"grantedMonitorNotYetRunning", true, true, false, 3, u"Verbatix Ready"_qs,
            u"Verbatix Ready, 3 expansions today"_qs, withAccess, u"Super+Shift+T"_qs},
        StatusCase {"runningWithoutAccess", true, false, false, 0, u"Verbatix Ready"_qs, u"Verbatix Ready"_qs,
            withoutAccess, u""_qs},
        // The monitor can run while the grant reads missing; the header still asks for access.
        StatusCase {"monitorWithoutAccess", true, false, true, 0, u"Verbatix Ready"_qs, u"Verbatix Ready"_qs,
            withoutAccess, u""_qs},
        StatusCase {"paused", false, true, true, 2, u"Verbatix Paused"_qs, u"Verbatix Paused, 2 expansions today"_qs,
            paused(withAccess), u"Super+Shift+T"_qs},
        StatusCase {"pausedWithoutAccess", false, false, false, 0, u"Verbatix Paused"_qs, u"Verbatix Paused"_qs,
            paused(withoutAccess), u""_qs}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MenuBarCommandsTest, FixedShortcutsAreTheDesktopsTextsAndTheApplicationColumnEndsInQuit)
{
    QHash<Action, QString> shortcuts;
    for (const MenuBarCommands::Command &command :
        MenuBarCommands::commands({.isAccessibilityEnabled = true, .searchShortcut = {}}))
        shortcuts[command.action] = command.shortcut;
    EXPECT_EQ(shortcuts[Action::NewSnippet], u"Ctrl+N"_qs);
    EXPECT_EQ(shortcuts[Action::OpenQuickCreate], u"Ctrl+Shift+N"_qs);
    EXPECT_EQ(shortcuts[Action::OpenClipboardHistory], QString()) << "nothing installs a key for the history";
    const QList<MenuBarCommands::Command> application = MenuBarCommands::applicationCommands();
    ASSERT_EQ(application.size(), 3);
    EXPECT_EQ(application[0].title, u"Open Verbatix"_qs);
    EXPECT_EQ(application[1].shortcut, u"Ctrl+,"_qs);
    EXPECT_EQ(application[2].title, u"Quit Verbatix"_qs);
}

TEST(MenuBarCommandsTest, NewSnippetAndOpenVerbatixBothOnlyBringTheMainWindow)
{
    QStringList ran;
    MenuBarCommands::Actions actions;
    actions.openMainWindow = [&] { ran << u"main"_qs; };
    actions.openQuickCreate = [&] { ran << u"create"_qs; };
    actions.run(Action::NewSnippet);
    actions.run(Action::OpenMainWindow);
    actions.run(Action::OpenQuickCreate);
    actions.run(Action::QuitApplication); // unset: does nothing
    EXPECT_EQ(ran, QStringList({u"main"_qs, u"main"_qs, u"create"_qs}));
}

struct HeightCase
{
    int current;
    int measured;
    int kept;
    int shown;
};

class MenuBarListHeightTest : public ::testing::TestWithParam<HeightCase>
{ };

TEST_P(MenuBarListHeightTest, ClampedAndMovedOnlyByMoreThanAPixel)
{
    const HeightCase &c = GetParam();
    const int kept = MenuBarListHeight::next(c.current, c.measured);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(MenuBarListHeight::clamped(kept), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Heights, MenuBarListHeightTest,
    ::testing::Values(HeightCase {0, 20, 20, 60}, HeightCase {0, 1000, 1000, 300}, HeightCase {120, 121, 120, 120},
        HeightCase {120, 119, 120, 120}, HeightCase {120, 122, 122, 122}, HeightCase {300, 301, 300, 300}));

struct PlacementCase
{
    const char *name;
    QRect icon;
    QPoint expected;
};

class MenuBarPanelPlacementTest : public ::testing::TestWithParam<PlacementCase>
{ };

// A 280 × 400 panel on a 1000 × 700 screen whose free area starts at y 30.
TEST_P(MenuBarPanelPlacementTest, UnderTheIconAboveWhenLowInsideTheFreeArea)
{
    const QRect available(0, 30, 1000, 670);
    EXPECT_EQ(MenuBarPanel::position(QSize(280, 400), GetParam().icon, available), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Icons, MenuBarPanelPlacementTest,
    ::testing::Values(PlacementCase {"topBar", QRect(500, 0, 25, 24), QPoint(372, 30)},
        PlacementCase {"bottomPanel", QRect(500, 676, 25, 24), QPoint(372, 276)},
        PlacementCase {"rightEdge", QRect(990, 0, 10, 24), QPoint(720, 30)},
        PlacementCase {"leftEdge", QRect(0, 0, 10, 24), QPoint(0, 30)},
        PlacementCase {"belowAFreeArea", QRect(500, 40, 25, 24), QPoint(372, 64)},
        // A tray that tells no position (a status notifier host): centred at the top.
        PlacementCase {"unknown", QRect(), QPoint(360, 30)}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
