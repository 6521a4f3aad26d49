// The snippet editor on a real desktop, for end-to-end tests and for trying
// the editor out before the main window hosts it: the application's services
// over the library in $VERBATIX_DATA_DIR and every Linux back end, and a
// window with the editor's toolbar. It takes commands on standard input and
// reports on standard output, one line each, percent-encoded texts:
//   open <abbreviation>  edits the live snippet with that abbreviation;
//                        reports "opened <window id>"
//   where <object name>  reports "at <object name> <x> <y>": the centre on
//                        the screen of the visible widget of that name (a
//                        toolbar button has its command's name)
//   screenshot <path>    saves the window as a PNG; reports "screenshot <path>"
//   text <object name>   reports "text <object name> <text>": the text of
//                        that visible line or text field
//   quickcreate          opens Quick Create; reports "quickcreate <window id>"
//                        once the panel is active
//   focused              reports "focused <object name>": the control that
//                        has the keyboard focus now, "-" for none
//   expand               starts expansion as the application does; reports
//                        "expanding" once it watches the keyboard, or
//                        "error no accessibility"
// reports:
//   ready                the library is loaded and the window is active

#include "LinuxApplication.h"
#include "LinuxBackends.h"
#include "app/ApplicationServices.h"
#include "e2e/HostChannel.h"
#include "e2e/enginehost/StartExpansion.h"
#include "storage/SnippetStore.h"
#include "ui/editor/SnippetEditor.h"
#include "ui/editor/model/SnippetEditorBinding.h"
#include "ui/panels/QuickCreateWindowController.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QToolBar>

#include <qcoro/qcorotask.h>

#include <iostream>

int main(int argc, char **argv)
{
    LinuxApplication application(argc, argv);
    PlatformBackends backends = linuxBackends();
    if (!backends.workspace) {
        std::cerr << "no X display" << std::endl;
        return 1;
    }
    AccessibilityProvider &provider = *backends.accessibility;
    ApplicationServices services(std::move(backends), ApplicationOptions::fromEnvironment());
    SnippetStore &store = services.snippetStore();
    QMainWindow window;
    window.setObjectName(QStringLiteral("editor-harness"));
    window.setWindowTitle(QStringLiteral("Verbatix Editor"));
    window.resize(720, 900);
    QToolBar *toolbar = window.addToolBar(QStringLiteral("Snippet"));
    toolbar->setObjectName(QStringLiteral("editor-toolbar"));

    const auto open = [&](const Snippet &snippet) {
        delete window.centralWidget();
        toolbar->clear();
        auto *editor = new SnippetEditor(SnippetEditor::Collaborators {
            .binding = std::make_unique<SnippetEditorBinding>(store, snippet),
            .settings = services.settingsStore(),
            .pasteboard = services.pasteboard(),
            .onDelete =
                [&store, &window, id = snippet.id] {
                    store.moveToRecentlyDeleted(id);
                    window.centralWidget()->deleteLater();
                },
            .onCopy =
                [&services, &store, id = snippet.id] {
                    if (const std::optional<Snippet> current = store.snippet(id)) {
                        services.pasteboard().write(
                            Pasteboard::Selection::clipboard, plainTextContent(current->content));
                        store.recordUsage(*current);
                    }
                },
        });
        // The toolbar's buttons take their commands' names, for "where".
        for (QAction *action : editor->toolbarActions()) {
            toolbar->addAction(action);
            toolbar->widgetForAction(action)->setObjectName(action->objectName());
        }
        window.setCentralWidget(editor);
        report(QStringLiteral("opened %1").arg(window.winId()));
    };

    const CommandInput input([&](const QStringList &command) {
        const QString verb = command.value(0);
        const QString argument = command.size() == 2 ? decoded(command[1]) : QString();
        if (verb == u"open") {
            const QList<Snippet> snippets = store.activeSnippets();
            const auto found = std::find_if(snippets.cbegin(), snippets.cend(),
                [&](const Snippet &snippet) { return snippet.abbreviation == argument; });
            if (found == snippets.cend())
                report(QStringLiteral("error no snippet"));
            else
                open(*found);
        } else if (verb == u"where") {
            reportCentre(command[1], visibleWidget(argument));
        } else if (verb == u"text") {
            reportText(command[1], visibleWidget(argument));
        } else if (verb == u"quickcreate") {
            services.quickCreate().show();
            QWidget *panel = visibleWidget(QStringLiteral("quick-create-panel"));
            if (panel)
                reportWhenActive(*panel->window(), QStringLiteral("quickcreate %1").arg(panel->window()->winId()));
            else
                report(QStringLiteral("error not shown"));
        } else if (verb == u"focused") {
            const QWidget *focused = QApplication::focusWidget();
            report(QStringLiteral("focused ") + (focused ? focused->objectName() : QStringLiteral("-")));
        } else if (verb == u"expand") {
            startExpansion(services, provider);
            report(services.accessibility().isAccessibilityEnabled() ? QStringLiteral("expanding")
                                                                     : QStringLiteral("error no accessibility"));
        } else if (verb == u"screenshot") {
            reportSaved(window.grab(), argument, command[1]);
        } else {
            report(QStringLiteral("error unknown command"));
        }
    });
    QCoro::waitFor(store.hydrationTask());
    showAndReportReadyWhenActive(window);
    const int status = application.exec();
    // The editor stores its last edit as it goes, before the library is written.
    delete window.centralWidget();
    (void)store.flushNow();
    return status;
}
