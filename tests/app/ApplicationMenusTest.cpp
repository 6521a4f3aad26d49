#include "app/ApplicationMenus.h"

#include "FakeDesktop.h"
#include "app/ApplicationViewState.h"
#include "app/ShellWindowFactories.h"
#include "base/NotificationBus.h"
#include "expansion/ExpansionEngine.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeUpdater.h"
#include "storage/SnippetStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "ui/library/MainWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

class ApplicationMenusTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        services = std::make_unique<ApplicationServices>(desktop.backends());
        window = shellWindowFactories({loginItem, updater}).mainWindow();
        auto *library = qobject_cast<MainWindow *>(window.get());
        ApplicationMenus::create({.engine = services->engine(),
                                     .settings = services->settingsStore(),
                                     .updater = updater,
                                     .viewState = viewState,
                                     .showPreferences = [this] { ++preferencesShown; },
                                     .newSnippet = library ? library->newSnippetAction() : nullptr},
            *window);
    }

    void TearDown() override
    {
        window.reset();
        services.reset();
        IsolatedDataTest::TearDown();
    }

    QAction *item(const char *name) { return window->findChild<QAction *>(QLatin1StringView(name)); }

    FakeDesktop desktop;
    std::unique_ptr<ApplicationServices> services;
    FakeUpdater updater;
    FakeLoginItem loginItem;
    ApplicationViewState viewState;
    std::unique_ptr<QWidget> window;
    int preferencesShown = 0;
};

TEST_F(ApplicationMenusTest, TitlesAndKeysAreTheCommandsWithCtrlForCommand)
{
    const struct
    {
        const char *name;
        const char *title;
        QKeySequence keys;
    } expected[] = {
        {"menu-check-for-updates", "Check for Updates\u2026", {}},
        {"menu-toggle-expansion", "Resume Expansion", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
        {"menu-preferences", "Preferences...", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"menu-quit", "Quit Verbatix", QKeySequence::Quit},
        {"new-snippet-button", "New Snippet", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"menu-duplicate-snippet", "Duplicate Snippet", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"menu-delete-snippet", "Delete Snippet", QKeySequence::Delete},
        {"menu-quick-create", "Quick Create Snippet...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
        {"menu-find", "Find...", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"menu-search-snippets", "Search Snippets...\tSuper+Shift+T", QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_T)},
        {"menu-import", "Import Snippets...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
        {"menu-export", "Export Snippets...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E)},
        {"menu-statistics", "Statistics...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {"menu-verbatix-help", "Verbatix Help", QKeySequence(Qt::Key_F1)},
        {"menu-show-welcome", "Show Welcome Screen", {}},
    };
    for (const auto &entry : expected) {
        SCOPED_TRACE(entry.name);
        QAction *action = item(entry.name);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->text(), QString::fromUtf8(entry.title));
        EXPECT_EQ(action->shortcut(), entry.keys);
    }
    QStringList menus;
    for (QAction *menu : window->findChild<QMenuBar *>()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, QStringList({QStringLiteral("Verbatix"), QStringLiteral("File"), QStringLiteral("Help")}));
}

// One action in the toolbar and the File menu: two with the same keys would
// leave Ctrl+N to neither.
TEST_F(ApplicationMenusTest, CtrlNInTheMainWindowCreatesASnippetThroughTheSharedAction)
{
    auto *file = window->findChild<QMenu *>(u"menu-file"_qs);
    ASSERT_TRUE(file);
    QAction *shown = file->actions().constFirst();
    EXPECT_EQ(shown, item("new-snippet-button")) << "the toolbar's own action";
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const qsizetype before = services->snippetStore().snippets().size();
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return services->snippetStore().snippets().size() == before + 1; }));
}

TEST_F(ApplicationMenusTest, ThePauseItemFollowsTheEngine)
{
    QAction *toggle = item("menu-toggle-expansion");
    toggle->trigger();
    EXPECT_TRUE(services->engine().isRunning());
    EXPECT_EQ(toggle->text(), QStringLiteral("Pause Expansion"));
    toggle->trigger();
    EXPECT_FALSE(services->engine().isRunning());
    EXPECT_EQ(toggle->text(), QStringLiteral("Resume Expansion"));
}

// No check is offered until the updater allows one.
TEST_F(ApplicationMenusTest, TheUpdateCheckIsUsableOnlyWhileTheUpdaterAllowsIt)
{
    QAction *check = item("menu-check-for-updates");
    EXPECT_FALSE(check->isEnabled());
    updater.setCanCheck(true);
    EXPECT_TRUE(check->isEnabled());
    check->trigger();
    EXPECT_EQ(updater.checks, 1);
}

// The package manager owns the installation: with nothing to update from,
// no update command is offered at all.
TEST_F(ApplicationMenusTest, WithoutAnUpdateSourceThereIsNoUpdateCheck)
{
    FakeUpdater packageManaged;
    packageManaged.hasSource = false;
    auto other = std::make_unique<QMainWindow>();
    ApplicationMenus::create({.engine = services->engine(),
                                 .settings = services->settingsStore(),
                                 .updater = packageManaged,
                                 .viewState = viewState,
                                 .showPreferences = [] {}},
        *other);
    EXPECT_FALSE(other->findChild<QAction *>(QStringLiteral("menu-check-for-updates")));
    EXPECT_TRUE(other->findChild<QAction *>(QStringLiteral("menu-toggle-expansion")));
}

TEST_F(ApplicationMenusTest, LibraryCommandsPostTheirNotificationsAndSheetsSetTheirFlags)
{
    QStringList posted;
    QObject::connect(&NotificationBus::shared(), &NotificationBus::posted, window.get(),
        [&](const QString &name, const QVariant &) { posted << name; });
    item("menu-duplicate-snippet")->trigger();
    item("menu-delete-snippet")->trigger();
    item("menu-find")->trigger();
    EXPECT_EQ(posted,
        QStringList({Notifications::duplicateSnippet, Notifications::deleteSnippet, Notifications::focusSearch}));

    item("menu-statistics")->trigger();
    item("menu-show-welcome")->trigger();
    EXPECT_TRUE(viewState.isShown(ApplicationViewState::Sheet::Statistics));
    EXPECT_TRUE(viewState.isShown(ApplicationViewState::Sheet::Onboarding));
    EXPECT_FALSE(viewState.isShown(ApplicationViewState::Sheet::Import));
    item("menu-preferences")->trigger();
    EXPECT_EQ(preferencesShown, 1);
}

// Delete and Ctrl+Backspace edit text wherever a text field has the focus,
// and Delete elsewhere in the window is no command either: Delete Snippet
// shows its key but takes it only in the snippet list.
TEST_F(ApplicationMenusTest, TextEditingKeysNeverReachDeleteSnippet)
{
    QStringList posted;
    QObject::connect(&NotificationBus::shared(), &NotificationBus::posted, window.get(),
        [&](const QString &name, const QVariant &) { posted << name; });
    auto *field = new QLineEdit(QStringLiteral("two words"), window.get());
    auto *button = new QPushButton(QStringLiteral("Elsewhere"), window.get());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(item("menu-delete-snippet")->shortcutContext(), Qt::WidgetShortcut);

    field->setFocus();
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(field->text(), u"two ");
    field->home(false);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), u"wo ");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Delete);
    QTest::keyClick(button, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(posted.isEmpty()) << posted.join(u", ").toStdString();
}

TEST(ShellWindowsTest, AClosedMainWindowIsMadeAnewUnderTheNextName)
{
    int made = 0;
    WidgetShellWindows windows({
        .mainWindow =
            [&made] {
                ++made;
                auto window = std::make_unique<QMainWindow>();
                window->setAttribute(Qt::WA_DeleteOnClose);
                return window;
            },
        .preferences = [] { return std::make_unique<QWidget>(); },
        .menuBarPanel = {},
    });
    QPointer<QWidget> first = &windows.showMainWindow();
    EXPECT_EQ(first->objectName(), u"main"_qs);
    EXPECT_EQ(&windows.showMainWindow(), first.data()) << "an open one is brought forward";
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(first);
    EXPECT_EQ(windows.showMainWindow().objectName(), u"main-2"_qs);
    EXPECT_EQ(made, 2);
}

} // namespace
