// The import and export dialogs on a real desktop, for end-to-end tests: a
// stand-in main window whose Ctrl+Shift+I and Ctrl+Alt+E open them the way
// the main window does, over the library in $VERBATIX_DATA_DIR. It takes no
// commands (it quits when its input ends) and reports on standard output,
// one line each:
//   ready <window>            the library is loaded and the window shown
//   shown <name> <window>     a window of it became the focused one
//   focus <name>              the keyboard focus moved to that control
//   closed <name>             a transfer dialog is gone

#include "e2e/HostChannel.h"
#include "storage/PersistenceService.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreDiskFiles.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/NoSnippetIndex.h"
#include "ui/transfer/ExportView.h"
#include "ui/transfer/ImportView.h"
#include "ui/transfer/TransferDialogs.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>

namespace {

void reportClosing(QWidget *dialog)
{
    QObject::connect(dialog, &QObject::destroyed, [name = dialog->objectName()] { report(u"closed "_qs + name); });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    SnippetStoreDiskFiles files {PersistenceService::shared(), SnippetImageStore::shared()};
    SnippetVersionStore versions {files};
    NoSnippetIndex index;
    SnippetStore store {SnippetStore::Collaborators {.files = files, .index = index, .versions = versions}};

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Verbatix"));
    window.resize(900, 700);
    auto *importAction = new QAction(QStringLiteral("Import Snippets..."), &window);
    importAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    QObject::connect(importAction, &QAction::triggered, [&] { reportClosing(showImportDialog(&window, store)); });
    auto *exportAction = new QAction(QStringLiteral("Export Snippets..."), &window);
    exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
    QObject::connect(exportAction, &QAction::triggered, [&] {
        reportClosing(showExportDialog(&window, store, [&files](const QUuid &id) { return files.readImage(id); }));
    });
    window.addAction(importAction);
    window.addAction(exportAction);

    reportFocusedWindows();
    reportFocusChanges();

    const CommandInput input([](const QStringList &) { report(QStringLiteral("error unknown command")); });
    window.setObjectName(QStringLiteral("main-window"));
    const auto announce = [&] { report(QStringLiteral("ready %1").arg(window.winId())); };
    window.show();
    if (store.isHydrated())
        announce();
    else
        QObject::connect(&store, &SnippetStore::hydrationFinished, &window, announce, Qt::SingleShotConnection);
    return application.exec();
}
