#include "ui/editor/VersionHistoryView.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LoadedLibraryStores.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "ui/editor/SectionScreenshot.h"
#include "ui/editor/model/VersionListModel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class VersionHistoryViewTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        library = std::make_unique<LoadedLibraryStores>(QList<Snippet> {snippet});
        ASSERT_TRUE(library->loaded);
    }

    void TearDown() override
    {
        library.reset();
        IsolatedDataTest::TearDown();
    }

    // Saves the snippet's current state as a version, then changes its content.
    void edit(const QString &content)
    {
        Snippet changed = *library->store->snippet(snippet.id);
        changed.content = content;
        library->store->updateSnippet(changed, true, false);
    }

    std::unique_ptr<VersionHistoryView> open()
    {
        auto view = std::make_unique<VersionHistoryView>(*library->store->snippet(snippet.id),
            VersionHistoryView::Collaborators {
                *library->versions, *library->store, [this](const SnippetVersion &version) {
                    ++restores;
                    library->store->restoreVersion(snippet.id, version);
                }});
        view->show();
        return view;
    }

    template <typename Widget> static Widget *child(const VersionHistoryView &view, const char *name)
    {
        return view.findChild<Widget *>(QString::fromLatin1(name));
    }

    static QListView *list(const VersionHistoryView &view) { return child<QListView>(view, "version-history-list"); }

    static QModelIndex row(const VersionHistoryView &view, int row) { return list(view)->model()->index(row, 0); }

    // Clicks the row where the list draws it, as the user would.
    static void clickRow(const VersionHistoryView &view, int index)
    {
        QTest::mouseClick(
            list(view)->viewport(), Qt::LeftButton, {}, list(view)->visualRect(row(view, index)).center());
    }

    // Answers the confirmation the view shows with the named button.
    static void answer(VersionHistoryView &view, const QString &button)
    {
        auto *box = view.findChild<QMessageBox *>();
        ASSERT_TRUE(box);
        for (QAbstractButton *candidate : box->buttons()) {
            if (candidate->text() == button) {
                candidate->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }

    Snippet snippet = SnippetFixtures::snippet(u";hi"_qs, u"Hello"_qs);
    std::unique_ptr<LoadedLibraryStores> library;
    int restores = 0;
};

TEST_F(VersionHistoryViewTest, WithoutVersionsShowsTheEmptyStateAndNoRestore)
{
    const auto view = open();
    EXPECT_TRUE(child<QWidget>(*view, "version-history-empty")->isVisible());
    EXPECT_EQ(child<QLabel>(*view, "version-history-count")->text(), u"0 versions"_qs);
    EXPECT_FALSE(child<QPushButton>(*view, "version-history-restore-button")->isVisible());
    EXPECT_TRUE(saveScreenshot(*view, u"versions-empty"_qs));
}

TEST_F(VersionHistoryViewTest, ASelectedVersionShowsItsDetailAndComparesAChangedContent)
{
    edit(u"Hello there"_qs);
    library->versions->saveVersion(*library->store->snippet(snippet.id), std::nullopt);
    const auto view = open();
    ASSERT_EQ(list(*view)->model()->rowCount(), 2);
    EXPECT_FALSE(child<QPushButton>(*view, "version-history-restore-button")->isVisible());
    EXPECT_TRUE(child<QWidget>(*view, "version-history-no-selection")->isVisible());
    EXPECT_TRUE(row(*view, 0).data(Qt::AccessibleTextRole).toString().startsWith(u"Version from "_qs));
    EXPECT_FALSE(row(*view, 0).data(Qt::AccessibleTextRole).toString().endsWith(u", content changed"_qs))
        << "the newest version holds the current content";
    EXPECT_TRUE(row(*view, 1).data(Qt::AccessibleTextRole).toString().endsWith(u", content changed"_qs));
    EXPECT_EQ(row(*view, 1).data(VersionListModel::PreviewRole).toString(), u"Hello"_qs);
    EXPECT_EQ(row(*view, 1).data(VersionListModel::ChangeLineRole).toString(), u"Changed: content"_qs);

    clickRow(*view, 0);
    ASSERT_TRUE(view->selectedVersion());
    EXPECT_FALSE(child<QWidget>(*view, "version-history-compare")) << "same content, nothing to compare";
    QTest::keyClick(list(*view), Qt::Key_Down);
    EXPECT_EQ(list(*view)->currentIndex().row(), 1);
    ASSERT_TRUE(view->selectedVersion());
    EXPECT_EQ(view->selectedVersion()->content, u"Hello"_qs);
    EXPECT_TRUE(child<QWidget>(*view, "version-history-compare")->isVisible());
    EXPECT_TRUE(child<QPushButton>(*view, "version-history-restore-button")->isVisible());
    EXPECT_TRUE(saveScreenshot(*view, u"versions-selected"_qs));
}

TEST_F(VersionHistoryViewTest, RestoresTheSelectedVersionOnlyWhenConfirmed)
{
    edit(u"Hello there"_qs);
    const auto view = open();
    clickRow(*view, 0);

    QTest::mouseClick(child<QPushButton>(*view, "version-history-restore-button"), Qt::LeftButton);
    answer(*view, u"Cancel"_qs);
    EXPECT_EQ(restores, 0);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(library->versions->versions(snippet.id).size(), 1);

    QTest::mouseClick(child<QPushButton>(*view, "version-history-restore-button"), Qt::LeftButton);
    auto *box = view->findChild<QMessageBox *>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(saveScreenshot(*box, u"versions-confirm"_qs));
    answer(*view, u"Restore"_qs);
    EXPECT_EQ(restores, 1);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(library->store->snippet(snippet.id)->content, u"Hello"_qs);
    const QList<SnippetVersion> versions = library->versions->versions(snippet.id);
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions.first().changeDescription, u"Before restore"_qs);
    EXPECT_EQ(versions.first().content, u"Hello there"_qs);
}

} // namespace
