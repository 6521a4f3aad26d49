#include "FooterHints.h"
#include "QuickSearchFixture.h"

#include "testsupport/EventLoopWait.h"
#include "ui/panels/HintItem.h"
#include "ui/panels/QuickSearchResults.h"
#include "ui/panels/QuickSearchView.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <iostream>

namespace {

class QuickSearchViewTest : public QuickSearchFixture
{
protected:
    void TearDown() override
    {
        view.reset();
        QuickSearchFixture::TearDown();
    }

    void showView(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups = {})
    {
        load(snippets, groups);
        view = std::make_unique<QuickSearchView>(
            *model, [this]() -> QCoro::Task<bool> { co_return ++preparations > 0; }, [this] { ++dismissals; });
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    QString bodyTitle() const
    {
        const auto *body = view->findChild<QStackedWidget *>();
        const QLabel *title = body->currentWidget()->findChild<QLabel *>(u"quick-search-empty-title"_qs);
        return title ? title->text() : u"list"_qs;
    }
    QString insertHint() const { return view->findChild<HintItem *>(u"quick-search-insert-hint"_qs)->action(); }
    const QLabel *count() const { return view->findChild<QLabel *>(u"quick-search-count"_qs); }

    void saveScreenshot(const QString &state)
    {
        const QString path = QCoreApplication::applicationDirPath() + u"/quick-search-"_qs + state + u".png"_qs;
        EXPECT_TRUE(view->grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    std::unique_ptr<QuickSearchView> view;
    int preparations = 0;
    int dismissals = 0;
};

TEST_F(QuickSearchViewTest, ShowsTheResultsWithTheirGroupsAndTheFieldFocused)
{
    SnippetGroup work = SnippetFixtures::group(u"Work"_qs);
    Snippet signature = titled(u";sig"_qs, u"Signature"_qs, u"Best,\n{{input:Name}}"_qs);
    signature.groupId = work.id;
    showView({signature, titled(u";addr"_qs, u"Address"_qs), titled(QString(), u"No abbreviation"_qs)}, {work});
    EXPECT_EQ(view->size(), QSize(450, 400));
    EXPECT_TRUE(view->searchField()->hasFocus());
    EXPECT_EQ(view->searchField()->placeholderText(), u"Search snippets..."_qs);
    EXPECT_EQ(bodyTitle(), u"list"_qs);
    EXPECT_EQ(count()->text(), u"2 snippets"_qs) << "the snippet without an abbreviation is not usable";
    const QAbstractItemModel *rows = view->resultList()->model();
    EXPECT_EQ(rows->index(0, 0).data(Qt::AccessibleTextRole).toString(), u"Address, ;addr"_qs);
    EXPECT_EQ(rows->index(1, 0).data(Qt::AccessibleTextRole).toString(), u"Signature, ;sig, group Work"_qs);
    EXPECT_EQ(rows->index(1, 0).data(Qt::AccessibleDescriptionRole).toString(), u"Double-click to insert"_qs);
    EXPECT_TRUE(rows->index(1, 0).data(QuickSearchResults::HasMacrosRole).toBool());
    EXPECT_FALSE(view->findChild<QToolButton *>(u"quick-search-clear"_qs)->isVisible());
    EXPECT_EQ(footerHints(*view), QStringList({u"↑↓ Navigate"_qs, u"Enter Insert"_qs, u"Esc Cancel"_qs}));
    EXPECT_GE(weakestHintContrast(*view), readableContrast);
    saveScreenshot(u"results"_qs);
}

TEST_F(QuickSearchViewTest, TheEmptyStatesAndTheCount)
{
    showView({});
    EXPECT_EQ(bodyTitle(), u"No snippets yet"_qs);
    QTest::keyClicks(view->searchField(), u"zz"_qs);
    ASSERT_TRUE(waitUntil([this] { return !model->isSearchPending(); }));
    EXPECT_EQ(bodyTitle(), u"No snippets yet"_qs) << "also while a query is typed";
    saveScreenshot(u"no-snippets"_qs);

    view.reset();
    showView({titled(u"one"_qs, u"One"_qs)});
    EXPECT_EQ(count()->text(), u"1 snippet"_qs);
    QTest::keyClicks(view->searchField(), u"zz"_qs);
    EXPECT_TRUE(view->findChild<QToolButton *>(u"quick-search-clear"_qs)->isVisible());
    ASSERT_TRUE(waitUntil([this] { return !model->isSearchPending(); }));
    EXPECT_EQ(bodyTitle(), u"No matching snippets"_qs);
    EXPECT_FALSE(count()->isVisible());
    saveScreenshot(u"no-matches"_qs);
    QTest::mouseClick(view->findChild<QToolButton *>(u"quick-search-clear"_qs), Qt::LeftButton);
    EXPECT_EQ(bodyTitle(), u"list"_qs) << "the empty-query list at once";
    EXPECT_TRUE(view->searchField()->text().isEmpty());
}

TEST_F(QuickSearchViewTest, TheSecondHintFollowsTheGrant)
{
    trusted = false;
    showView({titled(u"one"_qs, u"One"_qs)});
    EXPECT_EQ(insertHint(), u"Copy"_qs);
    provider.setTrustedAndNotify(true);
    accessibility->refreshTrust();
    EXPECT_EQ(insertHint(), u"Insert"_qs);
}

TEST_F(QuickSearchViewTest, ArrowsMoveTheSelectionReturnInsertsAndEscapeDismisses)
{
    showView({titled(u"a"_qs, u"A"_qs), titled(u"b"_qs, u"B"_qs)});
    QTest::keyClick(view->searchField(), Qt::Key_Down);
    EXPECT_EQ(model->selectedIndex(), 1);
    saveScreenshot(u"second-selected"_qs);
    QTest::keyClick(view->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return !activated.isEmpty(); }));
    EXPECT_EQ(activated, QStringList({u"b"_qs}));
    EXPECT_EQ(preparations, 1);
    QTest::keyClick(view->searchField(), Qt::Key_Escape);
    EXPECT_EQ(dismissals, 1);
}

TEST_F(QuickSearchViewTest, AClickInsertsTheRowItShowed)
{
    showView({titled(u"alpha"_qs, u"Alpha"_qs), titled(u"beta"_qs, u"Beta"_qs)});
    QTest::keyClicks(view->searchField(), u"beta"_qs);
    ASSERT_TRUE(model->isSearchPending());
    QListView *list = view->resultList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(waitUntil([this] { return !activated.isEmpty(); }));
    EXPECT_EQ(activated, QStringList({u"alpha"_qs}));
}

} // namespace
