#include "app/LibraryEditor.h"

#include "../ui/library/MainWindowFixture.h"
#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakePasteboard.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "testsupport/QtPrinters.h"
#include "ui/editor/SnippetEditor.h"
#include "ui/editor/model/SnippetEditorBinding.h"
#include "ui/library/SnippetList.h"
#include "ui/library/SnippetListModel.h"

#include <QListView>

#include <gtest/gtest.h>

namespace {

// The main window with the real snippet editor in its detail column.
class LibraryEditorTest : public MainWindowFixture
{
protected:
    void select(MainWindow &window, const Snippet &snippet)
    {
        QListView *rows = window.findChild<SnippetList *>()->listView();
        for (int row = 0; row < rows->model()->rowCount(); ++row) {
            const QModelIndex index = rows->model()->index(row, 0);
            if (index.data(SnippetListModel::SnippetIdRole).value<QUuid>() == snippet.id)
                rows->setCurrentIndex(index);
        }
    }

    static const SnippetEditor *editorOf(const MainWindow &window)
    {
        return qobject_cast<const SnippetEditor *>(window.editor());
    }

    SnippetImageStore images;
    PersistenceService persistence {images};
    SettingsStore settings {persistence, std::chrono::milliseconds(10)};
    FakeEventLog log;
    FakePasteboard pasteboard {log};
};

TEST_F(LibraryEditorTest, TheRowChosenInTheListIsEditedInTheDetailColumn)
{
    const Snippet signature = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Best regards"));
    const Snippet address = SnippetFixtures::snippet(QStringLiteral(";addr"), QStringLiteral("1 Main Street"));
    loadLibrary({signature, address});
    MainWindow &window = openWindow();
    window.setEditorFactory(libraryEditorFactory(*store, settings, pasteboard));
    EXPECT_FALSE(window.editor()) << "nothing selected: the placeholder";

    select(window, address);
    ASSERT_TRUE(editorOf(window));
    EXPECT_EQ(editorOf(window)->binding().id(), address.id);
    Snippet edited = editorOf(window)->binding().snippet();
    edited.content = QStringLiteral("2 High Street");
    editorOf(window)->binding().write(edited);
    EXPECT_TRUE(waitUntil([&] { return store->snippet(address.id)->content == u"2 High Street"; }))
        << "edits go to the library";

    select(window, signature);
    ASSERT_TRUE(editorOf(window));
    EXPECT_EQ(editorOf(window)->binding().id(), signature.id) << "another row, another editor";
    saveScreenshot(window, QStringLiteral("main-editor"));
}

} // namespace
