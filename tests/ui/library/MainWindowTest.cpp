#include "MainWindowFixture.h"

#include "base/NotificationBus.h"
#include "testsupport/LightShare.h"
#include "testsupport/QtPrinters.h"
#include "ui/library/Sidebar.h"
#include "ui/library/SidebarModel.h"
#include "ui/library/SnippetList.h"
#include "ui/library/SnippetListModel.h"
#include "ui/library/UndoToastManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragMoveEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using SnippetFixtures::group;
using SnippetFixtures::snippet;

class MainWindowTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        work = group(QStringLiteral("Work"));
        sub = group(QStringLiteral("Drafts"), work.id);
        sub.sortOrder = 1;
        signature = snippet(QStringLiteral(";sig"), QStringLiteral("Best regards"));
        signature.label = QStringLiteral("Signature");
        signature.groupId = work.id;
        address = snippet(QStringLiteral(";addr"), QStringLiteral("1 Main Street"));
        address.label = QStringLiteral("Address");
        Snippet draft = snippet(QStringLiteral(";draft"));
        draft.label = QStringLiteral("Draft");
        draft.groupId = sub.id;
        loadLibrary({signature, address, draft}, {work, sub});
    }

    static QMessageBox *openMessageBox(QWidget &window)
    {
        QMessageBox *box = nullptr;
        waitUntil([&] {
            box = window.findChild<QMessageBox *>();
            return box && box->isVisible();
        });
        return box;
    }

    static void press(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    // An image snippet whose image file is missing: duplicating it fails.
    Snippet addUnreadableImage()
    {
        Snippet picture = snippet(QStringLiteral(";pic"));
        picture.label = QStringLiteral("Logo");
        picture.contentType = ContentType::Image;
        store->addSnippet(picture);
        return picture;
    }

    SnippetGroup work;
    SnippetGroup sub;
    Snippet signature;
    Snippet address;
};

TEST_F(MainWindowTest, ShowsTheLibraryWithBadgesAndTheGroupsFlat)
{
    MainWindow &window = openWindow();
    EXPECT_EQ(window.windowTitle(), u"Verbatix");
    EXPECT_GE(window.minimumWidth(), 800);
    auto *sidebar = window.findChild<QListView *>(QStringLiteral("sidebar"));
    ASSERT_TRUE(sidebar);
    QAbstractItemModel *rows = sidebar->model();
    QStringList names;
    for (int row = 0; row < rows->rowCount(); ++row)
        names << rows->index(row, 0).data(SidebarModel::ObjectNameRole).toString();
    EXPECT_EQ(names,
        (QStringList {"", "sidebar-all-snippets", "sidebar-recently-used", "sidebar-most-used", "sidebar-unused", "",
            "sidebar-group-Work", "sidebar-group-Drafts"}));
    EXPECT_EQ(rows->index(1, 0).data(Qt::AccessibleTextRole).toString(), u"All Snippets, 3 snippets");
    EXPECT_EQ(rows->index(2, 0).data(Qt::AccessibleTextRole).toString(), u"Recently Used, 0 snippets");
    EXPECT_EQ(rows->index(6, 0).data(SidebarModel::CountRole).toInt(), 1) << "direct members only";
    auto *list = window.findChild<QListView *>(QStringLiteral("snippet-list"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->accessibleDescription(), u"3 snippets");
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), u"Address, abbreviation ;addr");
    saveScreenshot(window, QStringLiteral("main-list"));

    store->moveToRecentlyDeleted(address.id);
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(rows->index(5, 0).data(SidebarModel::ObjectNameRole).toString(), u"sidebar-recently-deleted");
    EXPECT_EQ(rows->index(5, 0).data(SidebarModel::CountRole).toInt(), 1);
}

TEST_F(MainWindowTest, GroupRowsTakeDroppedIdsOfLiveSnippetsOnly)
{
    MainWindow &window = openWindow();
    auto *sidebar = window.findChild<QListView *>(QStringLiteral("sidebar"));
    auto *rows = static_cast<SidebarModel *>(sidebar->model());
    const QModelIndex workRow = rows->index(*rows->rowOf(SidebarItem::group(work.id)));
    store->moveToRecentlyDeleted(signature.id);

    QMimeData refused;
    refused.setText(QStringLiteral("hello"));
    EXPECT_FALSE(rows->dropMimeData(&refused, Qt::MoveAction, -1, -1, workRow));
    EXPECT_FALSE(rows->canDropMimeData(&refused, Qt::MoveAction, -1, -1, rows->index(1)))
        << "library rows take no drops";

    QMimeData ids;
    ids.setText(SnippetListModel::dragText(signature.id) + u'\n' + SnippetListModel::dragText(address.id));
    EXPECT_TRUE(rows->dropMimeData(&ids, Qt::MoveAction, -1, -1, workRow));
    EXPECT_EQ(store->snippet(address.id)->groupId, work.id);

    auto *list = window.findChild<QListView *>(QStringLiteral("snippet-list"));
    const auto *dragged = list->model()->mimeData({list->model()->index(0, 0)});
    EXPECT_EQ(dragged->text().size(), 36);
    EXPECT_EQ(dragged->text(), dragged->text().toUpper());
    delete dragged;
}

// What a real drag does: the view is asked about each move before the drop.
TEST_F(MainWindowTest, ADragIsTakenOverGroupRowsOnlyAndItsDropMovesTheSnippet)
{
    MainWindow &window = openWindow();
    auto *sidebar = window.findChild<QListView *>(QStringLiteral("sidebar"));
    auto *rows = static_cast<SidebarModel *>(sidebar->model());
    const auto centreOf
        = [&](const SidebarItem &item) { return sidebar->visualRect(rows->index(*rows->rowOf(item))).center(); };
    QMimeData ids;
    ids.setText(SnippetListModel::dragText(address.id));
    const auto moveTo = [&](const QPoint &at) {
        QDragMoveEvent move(at, Qt::CopyAction, &ids, Qt::LeftButton, {});
        QCoreApplication::sendEvent(sidebar->viewport(), &move);
        return move.isAccepted();
    };
    QDragEnterEvent enter(centreOf(SidebarItem::allSnippets()), Qt::CopyAction, &ids, Qt::LeftButton, {});
    QCoreApplication::sendEvent(sidebar->viewport(), &enter);
    EXPECT_FALSE(moveTo(centreOf(SidebarItem::allSnippets())));
    const QPoint work = centreOf(SidebarItem::group(this->work.id));
    ASSERT_TRUE(moveTo(work));

    QDropEvent drop(work, Qt::CopyAction, &ids, Qt::LeftButton, {});
    QCoreApplication::sendEvent(sidebar->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(store->snippet(address.id)->groupId, this->work.id);
}

TEST_F(MainWindowTest, GroupsAreCreatedRenamedAndDeletedFromTheSidebar)
{
    MainWindow &window = openWindow();
    auto *sidebar = window.findChild<Sidebar *>();
    sidebar->newGroupAction()->trigger();
    auto *field = window.findChild<QLineEdit *>(QStringLiteral("new-group-name-field"));
    ASSERT_TRUE(field && field->isVisible());
    QTest::keyClicks(field, QStringLiteral("  Home  "));
    saveScreenshot(window, QStringLiteral("group-new"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->isVisible());
    ASSERT_EQ(store->groups().size(), 3);
    EXPECT_EQ(store->groups().last().name, u"Home");
    EXPECT_EQ(store->groups().last().sortOrder, 2);

    sidebar->startRename(work);
    auto *name = window.findChild<QLineEdit *>(QStringLiteral("rename-group-name-field"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), u"Work");
    saveScreenshot(*name->window(), QStringLiteral("group-rename"));
    name->setText(QStringLiteral("   "));
    window.findChild<QAbstractButton *>(QStringLiteral("rename-group-confirm-button"))->click();
    EXPECT_EQ(store->group(work.id)->name, u"   ") << "only the empty name is refused";

    EXPECT_EQ(sidebar->deleteMessage(work),
        u"This group contains 2 snippets. The snippets will be moved to All Snippets and will not be deleted. Its "
        u"subgroups are deleted too: Drafts.");
    window.viewModel().setSelectedSidebarItem(SidebarItem::group(work.id));
    sidebar->startDelete(*store->group(work.id));
    QMessageBox *confirm = openMessageBox(window);
    ASSERT_TRUE(confirm);
    saveScreenshot(*confirm, QStringLiteral("group-delete"));
    press(confirm, QStringLiteral("Delete Group Only"));
    EXPECT_EQ(store->groups().size(), 1);
    EXPECT_EQ(store->activeSnippets().size(), 3) << "the snippets stay";
    EXPECT_EQ(window.viewModel().selectedSidebarItem(), SidebarItem::allSnippets());
}

TEST_F(MainWindowTest, NewSnippetTwiceThenUndoRemovesOnlyTheSecond)
{
    MainWindow &window = openWindow();
    EXPECT_EQ(window.newSnippetAction()->shortcut(), QKeySequence(QKeySequence::New));
    window.newSnippetAction()->trigger();
    window.newSnippetAction()->trigger();
    ASSERT_EQ(store->activeSnippets().size(), 5);
    const Snippet second = store->snippets().last();
    ASSERT_TRUE(window.undoToastManager().currentToast());
    EXPECT_EQ(window.undoToastManager().currentToast()->message, u"Created \"Untitled Snippet\"");
    EXPECT_EQ(window.selectedSnippet()->id, second.id);
    saveScreenshot(window, QStringLiteral("main-toast"));
    window.undoToastManager().undo();
    EXPECT_TRUE(store->snippet(second.id)->isDeleted());
    EXPECT_EQ(store->activeSnippets().size(), 4);
    EXPECT_FALSE(window.selectedSnippet());
}

TEST_F(MainWindowTest, CommandsActOnEachWindowsOwnSelection)
{
    MainWindow &first = openWindow();
    MainWindow &second = openWindow();
    NotificationBus::shared().post(Notifications::duplicateSnippet);
    NotificationBus::shared().post(Notifications::deleteSnippet);
    EXPECT_EQ(store->snippets().size(), 3) << "nothing selected: nothing happens";

    first.setSelectedSnippet(signature);
    second.setSelectedSnippet(address);
    NotificationBus::shared().post(Notifications::deleteSnippet);
    EXPECT_TRUE(store->snippet(signature.id)->isDeleted());
    EXPECT_TRUE(store->snippet(address.id)->isDeleted());
    EXPECT_EQ(first.undoToastManager().currentToast()->message, u"Deleted \"Signature\"");
    EXPECT_EQ(second.undoToastManager().currentToast()->message, u"Deleted \"Address\"");
    EXPECT_FALSE(first.selectedSnippet());
    first.undoToastManager().undo();
    EXPECT_FALSE(store->snippet(signature.id)->isDeleted());
    EXPECT_FALSE(first.selectedSnippet()) << "undo restores without selecting";

    first.setSelectedSnippet(*store->snippet(signature.id));
    NotificationBus::shared().post(Notifications::duplicateSnippet);
    ASSERT_TRUE(first.selectedSnippet());
    EXPECT_NE(first.selectedSnippet()->id, signature.id) << "the copy is selected";
    EXPECT_FALSE(second.selectedSnippet());
}

TEST_F(MainWindowTest, LinksSelectInBothOrders)
{
    MainWindow &open = openWindow();
    NotificationBus::shared().post(
        Notifications::selectSnippetFromURL, QVariantMap {{QStringLiteral("snippetId"), address.id}});
    EXPECT_EQ(open.selectedSnippet()->id, address.id);

    store->moveToRecentlyDeleted(signature.id);
    MainWindow::pendingSnippetSelectionId = signature.id;
    MainWindow &later = openWindow();
    EXPECT_EQ(later.selectedSnippet()->id, signature.id) << "found in Recently Deleted too";
    EXPECT_FALSE(MainWindow::pendingSnippetSelectionId);
}

// The empty list's message shows every line of its text, at most 240 wide.
void expectWholeEmptyMessage(MainWindow &window, const QString &text)
{
    const auto *message = window.findChild<QLabel *>(QStringLiteral("empty-message"));
    ASSERT_TRUE(message && message->isVisible());
    EXPECT_EQ(message->text(), text);
    EXPECT_LE(message->width(), 240);
    const QRect lines
        = message->fontMetrics().boundingRect(message->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    EXPECT_TRUE(message->contentsRect().contains(lines))
        << "lines " << lines.width() << "×" << lines.height() << " in " << message->width() << "×" << message->height();
    EXPECT_EQ(message->visibleRegion().boundingRect(), message->rect());
}

TEST_F(MainWindowTest, ASearchThatHidesTheSelectionClearsIt)
{
    MainWindow &window = openWindow();
    window.setSelectedSnippet(signature);
    window.viewModel().setSearchText(QStringLiteral("Street"));
    ASSERT_TRUE(settled(window));
    EXPECT_FALSE(window.selectedSnippet());
    window.viewModel().setSearchText(QStringLiteral("no such snippet"));
    ASSERT_TRUE(settled(window));
    saveScreenshot(window, QStringLiteral("main-no-results"));
    expectWholeEmptyMessage(window, QStringLiteral("No snippets match 'no such snippet'"));
    window.viewModel().setSearchText(QString());
    ASSERT_TRUE(settled(window));
    EXPECT_FALSE(window.selectedSnippet()) << "removing the search does not bring it back";
}

TEST_F(MainWindowTest, EmptyTrashDeletesPermanentlyAndClearsTheSelection)
{
    MainWindow &window = openWindow();
    store->moveToRecentlyDeleted(signature.id);
    window.setSelectedSnippet(address);
    window.viewModel().setSelectedSidebarItem(SidebarItem::recentlyDeleted());
    ASSERT_TRUE(settled(window));
    auto *emptyTrash = window.findChild<QAbstractButton *>(QStringLiteral("empty-trash-button"));
    ASSERT_TRUE(emptyTrash && emptyTrash->isVisible());
    saveScreenshot(window, QStringLiteral("main-deleted"));
    emptyTrash->click();
    QMessageBox *confirm = openMessageBox(window);
    ASSERT_TRUE(confirm);
    press(confirm, QStringLiteral("Delete 1 Snippets Permanently"));
    EXPECT_FALSE(store->snippet(signature.id));
    EXPECT_FALSE(window.selectedSnippet());
}

TEST_F(MainWindowTest, ASaveErrorRaisesOneAlertAtATime)
{
    MainWindow &window = openWindow();
    // A duplicate whose image cannot be read is refused with an error.
    const Snippet picture = addUnreadableImage();
    EXPECT_FALSE(store->duplicateSnippet(picture));
    QMessageBox *alert = openMessageBox(window);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(),
        u"Verbatix couldn't save your changes: Couldn't load the image for Logo. Duplicate not created. Check disk "
        u"space and permissions.")
        << "no second full stop";
    saveScreenshot(*alert, QStringLiteral("main-save-error"));
    EXPECT_FALSE(store->duplicateSnippet(picture));
    // An error reaches the window in two queued hops: through the list's
    // model, then to the window.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.findChildren<QMessageBox *>().size(), 1);
}

// A save written just before a refusal reports its success just after it;
// the refusal is shown all the same.
TEST_F(MainWindowTest, AnErrorIsShownThoughASaveSucceedsRightAfterIt)
{
    MainWindow &window = openWindow();
    const Snippet picture = addUnreadableImage();
    store->saveNow();
    store->waitForFileWork();
    EXPECT_FALSE(store->duplicateSnippet(picture));
    QMessageBox *alert = openMessageBox(window);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->text().contains(u"Couldn't load the image for Logo."));
}

TEST_F(MainWindowTest, BannerFollowsTheGrant)
{
    provider.trusted = false;
    accessibility = std::make_unique<AccessibilityService>(provider, std::chrono::milliseconds(10));
    MainWindow &window = openWindow();
    auto *banner = window.findChild<AccessibilityPermissionBanner *>();
    ASSERT_TRUE(banner);
    auto *relaunch = banner->findChild<QAbstractButton *>(QStringLiteral("accessibility-banner-relaunch"));
    EXPECT_FALSE(relaunch->isVisible());
    saveScreenshot(window, QStringLiteral("main-banner"));

    banner->findChild<QAbstractButton *>(QStringLiteral("accessibility-banner-request"))->click();
    EXPECT_EQ(provider.trustRequestCount, 1);
    EXPECT_TRUE(relaunch->isVisible());
    saveScreenshot(window, QStringLiteral("main-banner-engaged"));
    relaunch->click();
    EXPECT_EQ(relaunched, 1);

    // A program that restarts for the grant says so.
    accessibility->setOnAccessibilityGranted([] {});
    provider.setTrustedAndNotify(true);
    EXPECT_TRUE(waitUntil([&] { return !window.findChild<AccessibilityPermissionBanner *>(); }));
    ASSERT_TRUE(accessibility->isRestartingForAccessibility());
    AccessibilityPermissionBanner restarting(*accessibility, {}, false);
    restarting.resize(800, restarting.sizeHint().height());
    EXPECT_EQ(restarting.accessibleName(), u"Accessibility granted. Restarting Verbatix to enable expansion.");
    saveScreenshot(restarting, QStringLiteral("main-restarting"));
}

class MainWindowMotionTest : public MainWindowTest, public testing::WithParamInterface<bool>
{ };

// The banner and the undo notice come and go animated, or at once when the
// desktop asks for reduced motion.
TEST_P(MainWindowMotionTest, BannerAndNoticeAnimateUnlessMotionIsReduced)
{
    reduceMotion = GetParam();
    provider.trusted = false;
    accessibility = std::make_unique<AccessibilityService>(provider, std::chrono::hours(1));
    MainWindow &window = openWindow();
    auto *banner = window.findChild<AccessibilityPermissionBanner *>();
    ASSERT_TRUE(banner);
    EXPECT_EQ(isStill(window), reduceMotion) << "the banner slides in";
    ASSERT_TRUE(waitUntil([&] { return isStill(window); }));
    EXPECT_EQ(banner->y(), 0) << "all of it shown";
    EXPECT_FALSE(banner->graphicsEffect()) << "drawn directly once shown";

    auto *notice = window.findChild<QWidget *>(QStringLiteral("undo-toast-host"));
    window.newSnippetAction()->trigger();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(isStill(window), reduceMotion) << "the notice rises";
    ASSERT_TRUE(waitUntil([&] { return isStill(window); }));
    EXPECT_EQ(notice->geometry().bottom(), window.centralWidget()->rect().bottom());
    window.undoToastManager().dismiss();
    EXPECT_EQ(notice->isVisible(), !reduceMotion) << "it fades before it hides";
    EXPECT_TRUE(waitUntil([&] { return !notice->isVisible(); }));

    provider.setTrustedAndNotify(true);
    EXPECT_EQ(bool(window.findChild<AccessibilityPermissionBanner *>()), !reduceMotion) << "it slides up first";
    EXPECT_TRUE(waitUntil([&] { return !window.findChild<AccessibilityPermissionBanner *>(); }));

    provider.setTrustedAndNotify(false);
    EXPECT_TRUE(window.findChild<AccessibilityPermissionBanner *>()) << "a lost grant brings the banner back";
}

INSTANTIATE_TEST_SUITE_P(Motion, MainWindowMotionTest, testing::Bool(),
    [](const testing::TestParamInfo<bool> &info) { return info.param ? "Reduced" : "Animated"; });

// Rows elide what does not fit: the list never offers to scroll sideways,
// also once it scrolls down.
TEST_F(MainWindowTest, TheSnippetListNeverScrollsSideways)
{
    for (int index = 0; index < 40; ++index)
        store->addSnippet(SnippetFixtures::snippet(
            u";long%1"_qs.arg(index), u"a label much longer than the list is wide, so that it must be elided"_qs));
    MainWindow &window = openWindow();
    auto *list = window.findChild<QListView *>(QStringLiteral("snippet-list"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 43; }));
    for (const int width : {window.minimumWidth(), window.minimumWidth() + 300}) {
        window.resize(width, 500);
        QCoreApplication::processEvents();
        EXPECT_TRUE(list->verticalScrollBar()->isVisible());
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << width;
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << width;
    }
}

// Every part of the window follows the desktop's palette: hardly a light
// pixel is left once it turns dark.
TEST_F(MainWindowTest, DarkPaletteRecolours)
{
    const QPalette saved = QApplication::palette();
    MainWindow &window = openWindow();
    window.setSelectedSnippet(signature);
    saveScreenshot(window, QStringLiteral("main-light"));
    const double lightBefore = lightShare(window.grab().toImage());
    QPalette dark(QColor(53, 53, 53));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    saveScreenshot(window, QStringLiteral("main-dark"));
    const double lightAfter = lightShare(window.grab().toImage());
    QApplication::setPalette(saved);
    EXPECT_GT(lightBefore, 0.6);
    EXPECT_LT(lightAfter, 0.1);
}

TEST_F(MainWindowTest, EmptyLibraryOffersToCreateASnippet)
{
    store->deleteSnippetsPermanently(store->snippets());
    MainWindow &window = openWindow();
    auto *create = window.findChild<QAbstractButton *>(QStringLiteral("empty-create-snippet-button"));
    ASSERT_TRUE(create && create->isVisible());
    saveScreenshot(window, QStringLiteral("main-empty"));
    expectWholeEmptyMessage(window, QStringLiteral("Create your first snippet to start typing faster."));
    create->click();
    EXPECT_EQ(store->snippets().size(), 1);
    EXPECT_EQ(window.selectedSnippet()->id, store->snippets().first().id);
}

} // namespace
