#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LoadedLibraryStores.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "ui/panels/MenuBarListModel.h"
#include "ui/panels/MenuBarView.h"
#include "ui/panels/MenuButton.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <iostream>
#include <memory>

namespace {

using Kind = MenuBarListModel::Kind;

Snippet item(const QString &abbreviation, const SnippetGroup *group = nullptr, const QString &content = u"text"_qs)
{
    Snippet snippet = SnippetFixtures::snippet(abbreviation, content);
    snippet.label.clear();
    if (group)
        snippet.groupId = group->id;
    return snippet;
}

Snippet used(Snippet snippet, int minute)
{
    snippet.lastUsedAt = SnippetFixtures::fixedTime(minute);
    return snippet;
}

struct Library
{
    QList<Snippet> snippets;
    QList<SnippetGroup> groups;
};

// The menu's list over a real store holding the test's library.
class MenuBarListTest : public IsolatedDataTest
{
protected:
    void TearDown() override
    {
        view.reset();
        model.reset();
        library.reset();
        IsolatedDataTest::TearDown();
    }

    void load(const Library &contents)
    {
        library = std::make_unique<LoadedLibraryStores>(contents.snippets, contents.groups);
        ASSERT_TRUE(library->loaded);
        model = std::make_unique<MenuBarListModel>(*library->store);
        model->refresh();
    }

    // One word per row: "Recent", "~a" (a recent row), "--", "All Snippets",
    // "(none)", "[Work]", "a", "a*" (with a macro), "a/2" (disabled).
    QStringList rows() const
    {
        QStringList result;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            const QString title = index.data(MenuBarListModel::TitleRole).toString();
            switch (model->kind(row)) {
            case Kind::SectionHeading:
                result << title;
                break;
            case Kind::RecentSnippet:
                result << u"~"_qs + title;
                break;
            case Kind::Divider:
                result << u"--"_qs;
                break;
            case Kind::NoSnippets:
                result << u"("_qs + title + u")"_qs;
                break;
            case Kind::GroupHeader:
                result << u"["_qs + title + u"]"_qs;
                break;
            case Kind::Snippet:
                result << title + (index.data(MenuBarListModel::HasMacrosRole).toBool() ? u"*"_qs : u""_qs)
                        + (index.data(MenuBarListModel::IsEnabledRole).toBool() ? u""_qs : u"/2"_qs);
                break;
            }
        }
        return result;
    }

    int rowOf(const QString &title, Kind kind) const
    {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->kind(row) == kind && model->index(row).data(MenuBarListModel::TitleRole).toString() == title)
                return row;
        return -1;
    }

    void showView(const MenuBarCommands::Status &status)
    {
        view = std::make_unique<MenuBarView>(*model, false);
        view->setStatus(status);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void saveScreenshot(const QString &state)
    {
        const QString path = QCoreApplication::applicationDirPath() + u"/menu-"_qs + state + u".png"_qs;
        EXPECT_TRUE(view->grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    std::unique_ptr<LoadedLibraryStores> library;
    std::unique_ptr<MenuBarListModel> model;
    std::unique_ptr<MenuBarView> view;
};

struct RowsCase
{
    const char *name;
    std::function<Library()> library;
    QStringList rows;
};

class MenuBarListRows : public MenuBarListTest, public ::testing::WithParamInterface<RowsCase>
{ };

TEST_P(MenuBarListRows, FollowTheSnapshot)
{
    load(GetParam().library());
    EXPECT_EQ(rows(), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Libraries, MenuBarListRows,
    ::testing::Values(RowsCase {"empty", [] { return Library {}; }, {u"All Snippets"_qs, u"(No snippets yet)"_qs}},
        // One section needs no "Ungrouped" heading.
        RowsCase {"onlyUngrouped",
            [] {
                return Library {{item(u"b"_qs), item(u"a"_qs)}, {}};
            },
            {u"All Snippets"_qs, u"a"_qs, u"b"_qs}},
        RowsCase {"ungroupedAndGrouped",
            [] {
                const SnippetGroup work = SnippetFixtures::group(u"Work"_qs);
                return Library {{item(u"w"_qs, &work), item(u"u"_qs)}, {work}};
            },
            {u"All Snippets"_qs, u"[Ungrouped]"_qs, u"u"_qs, u"[Work]"_qs, u"w"_qs}},
        // Its group is gone (lost with an unreadable groups file): it is listed
        // as ungrouped, not hidden.
        RowsCase {"onlySnippetOfAMissingGroup",
            [] {
                const SnippetGroup gone = SnippetFixtures::group(u"Gone"_qs);
                return Library {{item(u"g"_qs, &gone)}, {}};
            },
            {u"All Snippets"_qs, u"g"_qs}},
        RowsCase {"macroMarker",
            [] {
                return Library {{item(u"a"_qs, nullptr, u"{{date}}"_qs), item(u"b"_qs, nullptr, u"{ {x} {"_qs),
                                    item(u"c"_qs, nullptr, u"open {{"_qs)},
                    {}};
            },
            {u"All Snippets"_qs, u"a*"_qs, u"b"_qs, u"c*"_qs}},
        // Newest use first, at most five; a disabled snippet is dimmed only in its section.
        RowsCase {"recent",
            [] {
                QList<Snippet> snippets;
                for (int minute = 1; minute <= 8; ++minute)
                    snippets << used(item(QString::number(minute)), minute);
                snippets[7].isEnabled = false;
                return Library {snippets, {}};
            },
            {u"Recent"_qs, u"~8"_qs, u"~7"_qs, u"~6"_qs, u"~5"_qs, u"~4"_qs, u"--"_qs, u"All Snippets"_qs, u"1"_qs,
                u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs, u"7"_qs, u"8/2"_qs}}),
    [](const auto &info) { return std::string(info.param.name); });

// While shown, a burst of store changes rebuilds once, on the next loop turn,
// and only when a fingerprinted field changed; while hidden nothing is rebuilt.
TEST_F(MenuBarListTest, RebuildsOncePerTurnWhenAFingerprintChanges)
{
    load({{item(u"a"_qs), item(u"b"_qs)}, {}});
    QSignalSpy rebuilt(model.get(), &MenuBarListModel::rowsRebuilt);
    SnippetStore &store = *library->store;

    Snippet quiet = *store.snippet(store.snippets()[0].id);
    quiet.content = u"changed, same modification date"_qs;
    model->setShown(true);
    store.updateSnippet(quiet, false, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilt.count(), 0) << "content is not fingerprinted";

    Snippet renamed = *store.snippet(store.snippets()[1].id);
    renamed.label = u"Renamed"_qs;
    store.updateSnippet(renamed, false, false);
    store.recordUsage(renamed);
    EXPECT_EQ(rebuilt.count(), 0) << "not within the change";
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(
        rows(), QStringList({u"Recent"_qs, u"~Renamed"_qs, u"--"_qs, u"All Snippets"_qs, u"Renamed"_qs, u"a"_qs}));

    model->setShown(false);
    store.addSnippet(item(u"c"_qs));
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilt.count(), 1);
}

// A row keeps the snapshot's copy, which a change that keeps the
// modification date leaves stale: the click acts on the store's snippet, and
// on none once it is gone.
TEST_F(MenuBarListTest, AClickActsOnTheStoresSnippetAndOnNoneOnceItIsGone)
{
    load({{item(u"a"_qs, nullptr, u"old"_qs), item(u"b"_qs)}, {}});
    showView({.isRunning = true, .isAccessibilityEnabled = true, .isMonitoring = true, .searchShortcut = {}});
    SnippetStore &store = *library->store;
    Snippet synced = *store.snippet(store.snippets()[0].id);
    synced.content = u"new from sync"_qs;
    store.updateSnippet(synced, false, true);

    QSignalSpy chosen(view.get(), &MenuBarView::snippetChosen);
    QListView *list = view->list();
    const auto click = [&](const QString &title) {
        const QRect rect = list->visualRect(model->index(rowOf(title, Kind::Snippet)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    };
    click(u"a"_qs);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].value<Snippet>().content, u"new from sync"_qs);

    store.deleteSnippetPermanently(store.snippets()[1].id);
    click(u"b"_qs);
    EXPECT_EQ(chosen.count(), 1) << "nothing for a snippet that is gone";
}

// The keyboard moves among the snippet rows, past headings, and Return
// chooses one.
TEST_F(MenuBarListTest, TheKeyboardChoosesAmongTheSnippetRows)
{
    const SnippetGroup work = SnippetFixtures::group(u"Work"_qs);
    load({{item(u"a"_qs), item(u"w"_qs, &work)}, {work}});
    showView({.isRunning = true, .searchShortcut = {}});
    QSignalSpy chosen(view.get(), &MenuBarView::snippetChosen);
    view->focusFirstSnippet();
    QTest::keyClick(view->list(), Qt::Key_Up);
    QTest::keyClick(view->list(), Qt::Key_Return);
    QTest::keyClick(view->list(), Qt::Key_Down);
    QTest::keyClick(view->list(), Qt::Key_Down);
    QTest::keyClick(view->list(), Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen[0][0].value<Snippet>().abbreviation, u"a"_qs);
    EXPECT_EQ(chosen[1][0].value<Snippet>().abbreviation, u"w"_qs) << "past the Work heading, and no further";
}

TEST_F(MenuBarListTest, StatesAsShown)
{
    const SnippetGroup work = SnippetFixtures::group(u"Work"_qs);
    Snippet disabled = item(u";off"_qs, &work);
    disabled.label = u"Old signature"_qs;
    disabled.isEnabled = false;
    load({{used(item(u";sig"_qs, nullptr, u"Best, {{clipboard}}"_qs), 3), item(u";addr"_qs, &work), disabled}, {work}});
    showView({true, true, true, 4, u"Super+Shift+T"_qs});
    const auto *status = view->findChild<QLabel *>(u"menu-bar-status-text"_qs);
    EXPECT_EQ(status->text(), u"Verbatix Active"_qs);
    EXPECT_EQ(
        view->findChild<QWidget *>(u"menu-bar-status"_qs)->accessibleName(), u"Verbatix Active, 4 expansions today"_qs);
    EXPECT_EQ(view->width(), MenuBarView::panelWidth);
    EXPECT_EQ(model->index(rowOf(u";addr"_qs, Kind::Snippet)).data(Qt::AccessibleDescriptionRole).toString(),
        u"Click to expand this snippet"_qs);
    saveScreenshot(u"active"_qs);

    view->setStatus({true, false, false, 0, u"Super+Shift+T"_qs});
    EXPECT_TRUE(view->findChild<QWidget *>(u"menu-bar-request-access"_qs));
    EXPECT_EQ(model->index(rowOf(u";addr"_qs, Kind::Snippet)).data(Qt::AccessibleDescriptionRole).toString(),
        u"Click to copy this snippet"_qs);
    saveScreenshot(u"no-access"_qs);

    view->setStatus({false, true, true, 0, u"Super+Shift+T"_qs});
    EXPECT_EQ(status->text(), u"Verbatix Paused"_qs);
    EXPECT_FALSE(view->findChild<QWidget *>(u"menu-bar-request-access"_qs));
    saveScreenshot(u"paused"_qs);
}

// Pausing changes the state while the row's own click runs: the same row
// shows the other command, with the symbol of what it now does.
TEST_F(MenuBarListTest, PauseAndResumeFlipInPlaceWithTheirOwnSymbols)
{
    load({});
    showView({.isRunning = true, .searchShortcut = {}});
    MenuBarCommands::Status status = view->status();
    QObject::connect(view.get(), &MenuBarView::commandChosen, view.get(), [&](MenuBarCommands::Action action) {
        ASSERT_EQ(action, MenuBarCommands::Action::ToggleExpansion);
        status.isRunning = !status.isRunning;
        view->setStatus(status);
    });
    auto *toggle = view->findChild<MenuButton *>(u"menu-bar-toggle-expansion"_qs);
    ASSERT_TRUE(toggle);
    const QImage pauseSymbol = toggle->content().icon.pixmap(16, 16).toImage();
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_EQ(view->findChild<MenuButton *>(u"menu-bar-toggle-expansion"_qs), toggle);
    EXPECT_EQ(toggle->content().title, u"Resume Expansion"_qs);
    EXPECT_NE(toggle->content().icon.pixmap(16, 16).toImage(), pauseSymbol) << "no pause symbol on Resume";
    saveScreenshot(u"paused-in-place"_qs);

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(toggle->content().title, u"Pause Expansion"_qs);
    EXPECT_EQ(toggle->content().icon.pixmap(16, 16).toImage(), pauseSymbol);
}

TEST_F(MenuBarListTest, TheListGrowsWithItsContentAndScrollsPastItsLimit)
{
    load({});
    showView({.isRunning = true, .searchShortcut = {}});
    const int empty = view->list()->height();
    EXPECT_GE(empty, MenuBarListHeight::minimum);
    EXPECT_LT(empty, MenuBarListHeight::maximum);
    saveScreenshot(u"empty"_qs);

    for (int index = 0; index < 40; ++index)
        library->store->addSnippet(item(u";s%1"_qs.arg(index, 2, 10, QChar(u'0'))));
    model->refresh();
    EXPECT_EQ(view->list()->height(), MenuBarListHeight::maximum);
    view->list()->verticalScrollBar()->setValue(120);
    saveScreenshot(u"scrolling"_qs);
}

// Five recent rows come on top of the library's own room, which they would
// otherwise fill but for one partly shown row.
TEST_F(MenuBarListTest, RecentRowsLeaveTheLibraryItsRoom)
{
    QList<Snippet> snippets;
    for (int index = 0; index < 40; ++index) {
        const Snippet snippet = item(u";s%1"_qs.arg(index, 2, 10, QChar(u'0')));
        snippets << (index < 5 ? used(snippet, index) : snippet);
    }
    load({snippets, {}});
    showView({.isRunning = true, .searchShortcut = {}});
    const int allSnippets = rowOf(u"All Snippets"_qs, Kind::SectionHeading);
    ASSERT_GT(allSnippets, 0);
    const int libraryTop = view->list()->visualRect(model->index(allSnippets)).top();
    EXPECT_EQ(view->list()->height() - libraryTop, MenuBarListHeight::maximum);
    saveScreenshot(u"recent-and-library"_qs);

    // A low screen takes the extra room back before the panel outgrows it.
    const int fullHeight = view->sizeHint().height();
    view->setScreenHeight(fullHeight - 100);
    EXPECT_EQ(view->sizeHint().height(), fullHeight - 100);
    EXPECT_GE(view->list()->minimumHeight(), MenuBarListHeight::maximum) << "never below the library's own room";
}

} // namespace
