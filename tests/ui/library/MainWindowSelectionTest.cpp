#include "MainWindowFixture.h"

#include "base/NotificationBus.h"
#include "testsupport/QtPrinters.h"
#include "ui/library/SnippetListModel.h"
#include "ui/library/UndoToastManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using SnippetFixtures::group;
using SnippetFixtures::snippet;

// Which snippet the window edits, and which commands act on it, as the
// library and the list change under it.
class MainWindowSelectionTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        work = group(QStringLiteral("Work"));
        home = group(QStringLiteral("Home"));
        signature = snippet(QStringLiteral(";sig"), QStringLiteral("Best regards"));
        signature.label = QStringLiteral("Signature");
        signature.groupId = work.id;
        signature.useCount = 3;
        signature.lastUsedAt = QDateTime::currentDateTimeUtc();
        address = snippet(QStringLiteral(";addr"), QStringLiteral("1 Main Street"));
        address.label = QStringLiteral("Address");
        loadLibrary({signature, address}, {work, home});
    }

    // A window whose editor is a stand-in that keeps the window's commands.
    MainWindow &openEditingWindow()
    {
        MainWindow &window = openWindow();
        window.setEditorFactory(
            [this](const Snippet &, std::function<void()> onDelete, std::function<void()> onCopy, QWidget *parent) {
                deleteCommand = std::move(onDelete);
                copyCommand = std::move(onCopy);
                return new QWidget(parent);
            });
        return window;
    }

    static QListView &list(MainWindow &window)
    {
        return *window.findChild<QListView *>(QStringLiteral("snippet-list"));
    }

    // The id of the row the list shows as current, if any.
    static std::optional<QUuid> currentRow(MainWindow &window)
    {
        const QModelIndex current = list(window).currentIndex();
        if (!current.isValid() || !list(window).selectionModel()->isSelected(current))
            return std::nullopt;
        return current.data(SnippetListModel::SnippetIdRole).toUuid();
    }

    static void selectFromLink(const Snippet &snippet)
    {
        NotificationBus::shared().post(
            Notifications::selectSnippetFromURL, QVariantMap {{QStringLiteral("snippetId"), snippet.id}});
    }

    SnippetGroup work;
    SnippetGroup home;
    Snippet signature;
    Snippet address;
    std::function<void()> deleteCommand;
    std::function<void()> copyCommand;
};

// Whatever the list showed, a new snippet is shown, selected and edited:
// the list switches to the view that shows it.
TEST_F(MainWindowSelectionTest, ANewSnippetIsAlwaysShownSelectedAndEdited)
{
    const struct
    {
        const char *showing;
        std::optional<SidebarItem> item;
        QString search;
        bool inHome;
        std::optional<SidebarItem> shownItem;
        QString shownSearch;
    } cases[] = {
        {"All Snippets", SidebarItem::allSnippets(), {}, false, SidebarItem::allSnippets(), {}},
        {"Recently Used", SidebarItem::recentlyUsed(), {}, false, SidebarItem::allSnippets(), {}},
        {"Most Used", SidebarItem::mostUsed(), {}, false, SidebarItem::allSnippets(), {}},
        {"Recently Deleted", SidebarItem::recentlyDeleted(), {}, false, SidebarItem::allSnippets(), {}},
        {"another group", SidebarItem::group(work.id), {}, true, SidebarItem::allSnippets(), {}},
        {"a search that hides it", SidebarItem::allSnippets(), QStringLiteral("Street"), false,
            SidebarItem::allSnippets(), {}},
        {"a search that finds it", SidebarItem::allSnippets(), QStringLiteral("untitled"), false,
            SidebarItem::allSnippets(), QStringLiteral("untitled")},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.showing);
        MainWindow &window = openEditingWindow();
        window.viewModel().setSelectedSidebarItem(step.item);
        window.viewModel().setSearchText(step.search);
        ASSERT_TRUE(waitUntil([&] { return settled(window) && window.viewModel().searchText() == step.search; }));
        if (step.inHome)
            window.createSnippetInGroup(home.id);
        else
            window.newSnippetAction()->trigger();
        const QUuid created = store->snippets().last().id;
        EXPECT_TRUE(waitUntil([&] { return currentRow(window) == created; }));
        EXPECT_EQ(window.selectedSnippet()->id, created);
        EXPECT_TRUE(window.editor()) << "the editor stays open";
        EXPECT_EQ(window.viewModel().selectedSidebarItem(), step.shownItem);
        EXPECT_EQ(window.viewModel().searchText(), step.shownSearch);
        delete &window;
    }
}

// A link may select a snippet the list does not show: it stays selected
// through edits that leave the rows as they are, and goes when the rows change.
TEST_F(MainWindowSelectionTest, ASelectionOutsideTheListGoesOnlyWhenTheRowsChange)
{
    MainWindow &window = openEditingWindow();
    window.viewModel().setSelectedSidebarItem(SidebarItem::group(work.id));
    ASSERT_TRUE(settled(window));
    selectFromLink(address);
    ASSERT_EQ(window.selectedSnippet()->id, address.id);
    QWidget *const editor = window.editor();
    ASSERT_TRUE(editor);

    Snippet typed = *store->snippet(address.id);
    typed.content = QStringLiteral("1 Main Street, Springfield");
    store->updateSnippet(typed, true, false);
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.selectedSnippet()->id, address.id) << "an edit keeps the rows";
    EXPECT_EQ(window.editor(), editor);

    window.viewModel().setSelectedSidebarItem(SidebarItem::allSnippets());
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(currentRow(window), address.id) << "shown now, so selected in the list";
    window.viewModel().setSearchText(QStringLiteral("regards"));
    ASSERT_TRUE(waitUntil([&] { return !window.selectedSnippet(); })) << "the rows changed and hide it";
}

TEST_F(MainWindowSelectionTest, ASnippetFoundOnlyInRecentlyDeletedStaysSelected)
{
    MainWindow &window = openEditingWindow();
    store->moveToRecentlyDeleted(address.id);
    ASSERT_TRUE(settled(window));
    selectFromLink(address);
    ASSERT_EQ(window.selectedSnippet()->id, address.id);
    window.viewModel().setSearchText(QStringLiteral("regards"));
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.selectedSnippet()->id, address.id);
    EXPECT_TRUE(window.editor());
}

// The editor's Copy and Delete take the snippet as edited since it was
// selected, as Duplicate does.
TEST_F(MainWindowSelectionTest, TheEditorsCommandsTakeTheSnippetAsEdited)
{
    MainWindow &window = openEditingWindow();
    window.setSelectedSnippet(address);
    ASSERT_TRUE(copyCommand && deleteCommand);
    Snippet edited = *store->snippet(address.id);
    edited.label = QStringLiteral("Home address");
    edited.content = QStringLiteral("2 Side Street");
    store->updateSnippet(edited, true, false);

    copyCommand();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"2 Side Street");
    EXPECT_EQ(store->snippet(address.id)->useCount, 1);
    deleteCommand();
    EXPECT_TRUE(store->snippet(address.id)->isDeleted());
    EXPECT_EQ(store->snippet(address.id)->content, u"2 Side Street") << "the edit is kept";
    EXPECT_EQ(window.undoToastManager().currentToast()->message, u"Deleted \"Home address\"");
}

// Copy to Clipboard counts a use, which takes the snippet out of Unused: the
// window keeps editing it there.
TEST_F(MainWindowSelectionTest, CopyingUnderUnusedKeepsTheEditorOpen)
{
    MainWindow &window = openEditingWindow();
    window.viewModel().setSelectedSidebarItem(SidebarItem::unused());
    ASSERT_TRUE(settled(window));
    window.setSelectedSnippet(address);
    QWidget *const editor = window.editor();
    copyCommand();
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(store->snippet(address.id)->useCount, 1);
    EXPECT_EQ(window.selectedSnippet()->id, address.id);
    EXPECT_EQ(window.editor(), editor);
    EXPECT_EQ(currentRow(window), address.id);
}

// What Help and the welcome promise without Assistive Typing: a
// double-click on a snippet copies it. A click only selects, so that
// looking through the list leaves the clipboard alone.
TEST_F(MainWindowSelectionTest, ADoubleClickOnASnippetCopiesItAndAClickDoesNot)
{
    MainWindow &window = openWindow();
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own"));
    QListView &rows = list(window);
    QModelIndex row;
    for (int i = 0; i < rows.model()->rowCount(); ++i) {
        if (rows.model()->index(i, 0).data(SnippetListModel::SnippetIdRole).toUuid() == address.id)
            row = rows.model()->index(i, 0);
    }
    ASSERT_TRUE(row.isValid());
    const QPoint middle = rows.visualRect(row).center();

    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, middle);
    ASSERT_TRUE(waitUntil([&] { return window.selectedSnippet() && window.selectedSnippet()->id == address.id; }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"the user's own");
    EXPECT_EQ(store->snippet(address.id)->useCount, 0);

    QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"1 Main Street");
    EXPECT_EQ(store->snippet(address.id)->useCount, 1);
}

// Delete deletes the selected snippet where no text field takes it: in the
// list. In the search field it edits the text.
TEST_F(MainWindowSelectionTest, DeleteInTheListDeletesTheSelectedSnippet)
{
    MainWindow &window = openWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.setSelectedSnippet(address);
    auto *search = window.findChild<QLineEdit *>(QStringLiteral("snippet-search-field"));
    search->setFocus();
    search->setText(QStringLiteral("ab"));
    search->setCursorPosition(0);
    QTest::keyClick(search, Qt::Key_Delete);
    EXPECT_EQ(search->text(), u"b");
    EXPECT_FALSE(store->snippet(address.id)->isDeleted());

    list(window).setFocus();
    QTest::keyClick(&list(window), Qt::Key_Delete);
    EXPECT_TRUE(store->snippet(address.id)->isDeleted());
    EXPECT_FALSE(window.selectedSnippet());
    EXPECT_EQ(window.undoToastManager().currentToast()->message, u"Deleted \"Address\"");
}

// A snippet the library file does not hold yet says so in its row.
TEST_F(MainWindowSelectionTest, TheListMarksSnippetsNotSaved)
{
    MainWindow &window = openWindow();
    window.newSnippetAction()->trigger();
    const QUuid created = store->snippets().last().id;
    ASSERT_TRUE(waitUntil([&] { return currentRow(window) == created; }));
    const QModelIndex row = list(window).currentIndex();
    EXPECT_TRUE(row.data(SnippetListModel::UnsavedRole).toBool());
    EXPECT_EQ(row.data(Qt::AccessibleTextRole).toString(), u"Untitled Snippet, not saved");
    saveScreenshot(window, QStringLiteral("main-unsaved-row"));
    EXPECT_FALSE(list(window).model()->index(0, 0).data(SnippetListModel::UnsavedRole).toBool());
}

} // namespace
