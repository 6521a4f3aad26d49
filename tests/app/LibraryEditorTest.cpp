#include "app/LibraryEditor.h"

#include "../ui/library/MainWindowFixture.h"
#include "FakeDesktop.h"
#include "app/ApplicationServices.h"
#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakePasteboard.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/RunTask.h"
#include "ui/editor/SnippetEditor.h"
#include "ui/editor/SnippetEditorOptionsSection.h"
#include "ui/editor/SnippetEditorPreviewSection.h"
#include "ui/editor/VersionHistoryView.h"
#include "ui/editor/model/SnippetEditorBinding.h"
#include "ui/library/SnippetList.h"
#include "ui/library/SnippetListModel.h"

#include <QApplication>
#include <QLayout>
#include <QListView>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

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
    window.setEditorFactory(libraryEditorFactory({.store = *store, .settings = settings, .pasteboard = pasteboard}));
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

// The application's own editor factory, over its running services, gives
// the main window's editor its preview, options and version history.
TEST_F(LibraryEditorTest, TheApplicationsEditorShowsItsSections)
{
    FakeDesktop desktop;
    ApplicationServices services(desktop.backends());
    runTask(services.snippetStore().hydrationTask());
    ASSERT_TRUE(waitUntil([&] { return services.versionStore().isHydrated(); }));
    const Snippet greeting = SnippetFixtures::snippet(QStringLiteral(";hi"), QStringLiteral("Hello {{clipboard}}"));
    services.snippetStore().addSnippet(greeting);
    MainWindow window({
        .store = services.snippetStore(),
        .accessibility = services.accessibility(),
        .bannerActions = {},
        .makeEditor = libraryEditorFactory(services),
        .showStatistics = {},
        .showImport = {},
        .reduceMotion = true,
    });
    window.show();

    window.setSelectedSnippet(greeting);
    const SnippetEditor *editor = editorOf(window);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->findChild<SnippetEditorPreviewSection *>());
    EXPECT_TRUE(editor->findChild<SnippetEditorOptionsSection *>());
    auto *history = window.findChild<QToolButton *>(QStringLiteral("snippet-version-history"));
    ASSERT_TRUE(history) << "the editor's commands stand in the window's toolbar";
    history->click();
    EXPECT_TRUE(editor->findChild<VersionHistoryView *>()) << "the version history opens";

    window.setSelectedSnippet(std::nullopt);
    const QList<QAction *> commands = window.findChild<QToolBar *>(QStringLiteral("main-toolbar"))->actions();
    EXPECT_TRUE(std::none_of(commands.cbegin(), commands.cend(), [](const QAction *action) {
        return action->objectName() == u"snippet-version-history";
    })) << "and leave it with the editor";
}

// New Snippet, the window's main command, never goes into the toolbar's
// overflow menu: not at the window's first size, not at its smallest, with
// an editor's commands in the row.
TEST_F(LibraryEditorTest, NewSnippetStaysInSightAtTheDefaultAndTheSmallestSize)
{
    ASSERT_EQ(QApplication::style()->name(), u"fusion");
    const Snippet signature = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Best regards"));
    loadLibrary({signature});
    MainWindow &window = openWindow();
    window.setEditorFactory(libraryEditorFactory({.store = *store, .settings = settings, .pasteboard = pasteboard}));
    select(window, signature);
    ASSERT_TRUE(editorOf(window));
    auto &toolbar = *window.findChild<QToolBar *>(QStringLiteral("main-toolbar"));
    auto &newSnippet = *toolbar.findChild<QToolButton *>(QStringLiteral("new-snippet-button"));
    for (const QSize size : {window.size(), window.minimumSize()}) {
        window.resize(size);
        ASSERT_TRUE(waitUntil([&] { return window.size() == size; }));
        toolbar.layout()->activate();
        const std::string shown = QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
        EXPECT_TRUE(newSnippet.isVisible()) << shown;
        EXPECT_TRUE(toolbar.rect().contains(newSnippet.geometry())) << shown;
        const auto *overflow = toolbar.findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_FALSE(overflow && overflow->isVisible()) << shown << ": every command in sight";
        saveScreenshot(window, QStringLiteral("main-toolbar-") + QString::fromStdString(shown));
    }
}

} // namespace
