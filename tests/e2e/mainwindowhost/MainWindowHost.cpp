// The main window on a real desktop, for end-to-end tests: the application's
// services over the library in $VERBATIX_DATA_DIR and every Linux back end,
// and one main window as the application shows it. It takes commands on
// standard input and reports on standard output, one line each,
// percent-encoded texts:
//   seed                 adds the group "Work" and the snippet ";sig";
//                        reports "seeded <group id>"
//   editor               gives the window the application's snippet editor,
//                        over the same services; reports "editor"
//   where <object name>  reports "at <object name> <x> <y>": the centre on
//                        the screen of the visible widget of that name
//   row <abbreviation>   reports "at <abbreviation> <x> <y>": the centre on
//                        the screen of the list row of that snippet
//   group <name>         reports "at <name> <x> <y>": the same for the
//                        sidebar row of that group
//   text <object name>   reports "text <object name> <text>": the text of
//                        that visible line or text field
//   window               reports "window <id>": the main window's X window
//   openverbatix         brings the window back as the tray's "Open Verbatix"
//                        does; reports "openverbatix"
//   expand               starts expansion as the application does; reports
//                        "expanding" once it watches the keyboard, or
//                        "error no accessibility"
//   count                reports "count <n>": the live snippets
//   screenshot <path>    saves the window as a PNG; reports "screenshot <path>"
// reports:
//   ready                the window is shown and active
//   banner shown, banner gone   the accessibility banner came or went
//   displayed <n> snippets   the list shows n snippets
//   relaunch             the banner asked for a relaunch
//   drag move            a drag moved over the sidebar
//   focus <object name>  the keyboard focus moved to that control

#include "LinuxApplication.h"
#include "LinuxBackends.h"
#include "app/ApplicationServices.h"
#include "app/LibraryEditor.h"
#include "app/WindowActivation.h"
#include "e2e/HostChannel.h"
#include "e2e/enginehost/StartExpansion.h"
#include "expansion/AccessibilityService.h"
#include "storage/SnippetStore.h"
#include "ui/library/AccessibilityPermissionBanner.h"
#include "ui/library/MainWindow.h"
#include "ui/library/SidebarModel.h"
#include "ui/library/SnippetListModel.h"
#include "ui/library/SnippetListViewModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <iostream>

namespace {

// Where the row of `view` whose `role` holds `value` is; an error without one.
void reportRow(const QString &word, const QAbstractItemView *view, int role, const QVariant &value)
{
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(role) == value) {
            reportAt(word, *view->viewport(), view->visualRect(index).center());
            return;
        }
    }
    report(QStringLiteral("error no row"));
}

// Tells each move of a drag over the watched widget.
class DragMoveReporter final : public QObject
{
public:
    using QObject::QObject;

private:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::DragMove)
            report(QStringLiteral("drag move"));
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    LinuxApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    PlatformBackends backends = linuxBackends();
    if (!backends.workspace) {
        std::cerr << "no X display" << std::endl;
        return 1;
    }
    AccessibilityProvider &provider = *backends.accessibility;
    ApplicationServices services(std::move(backends));
    SnippetStore &store = services.snippetStore();
    auto *window = new MainWindow(MainWindow::Collaborators {
        .store = store,
        .accessibility = services.accessibility(),
        .bannerActions = {.openSetup = {}, .relaunch = [] { report(QStringLiteral("relaunch")); }},
        .makeEditor = {},
        .showStatistics = {},
        .showImport = {},
        .reduceTransparency = false,
        // Places stay put for the pointer; the animations are proven offscreen.
        .reduceMotion = true,
    });
    window->setObjectName(QStringLiteral("main"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    const auto reportBanner = [window] {
        report(window->findChild<AccessibilityPermissionBanner *>() ? QStringLiteral("banner shown")
                                                                    : QStringLiteral("banner gone"));
    };
    QObject::connect(&services.accessibility(), &AccessibilityService::isAccessibilityEnabledChanged, window,
        reportBanner, Qt::QueuedConnection);
    auto *sidebar = window->findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
    auto *list = window->findChild<QAbstractItemView *>(QStringLiteral("snippet-list"));
    sidebar->viewport()->installEventFilter(new DragMoveReporter(sidebar));
    SnippetListViewModel &viewModel = window->viewModel();
    QObject::connect(&viewModel, &SnippetListViewModel::contentsChanged,
        [&viewModel] { report(QStringLiteral("displayed %1 snippets").arg(viewModel.displayedSnippets().size())); });

    // Two controls may share a name, one of them hidden.
    const auto visibleChild = [window](const QString &name) -> QWidget * {
        const QList<QWidget *> named = window->findChildren<QWidget *>(name);
        const auto visible
            = std::find_if(named.cbegin(), named.cend(), [](const QWidget *widget) { return widget->isVisible(); });
        return visible != named.cend() ? *visible : nullptr;
    };
    const CommandInput input([&](const QStringList &command) {
        const QString verb = command.value(0);
        const QString argument = command.size() == 2 ? decoded(command[1]) : QString();
        if (verb == u"seed") {
            viewModel.createGroup(QStringLiteral("Work"), std::nullopt);
            Snippet signature = viewModel.createSnippet(std::nullopt);
            signature.abbreviation = QStringLiteral(";sig");
            signature.label = QStringLiteral("Signature");
            signature.content = QStringLiteral("Best regards");
            store.updateSnippet(signature, false, false);
            report(QStringLiteral("seeded ") + store.groups().last().id.toString(QUuid::WithoutBraces));
        } else if (verb == u"editor") {
            window->setEditorFactory(libraryEditorFactory(services));
            window->resize(1100, 1000);
            report(QStringLiteral("editor"));
        } else if (verb == u"where") {
            reportCentre(command[1], visibleChild(argument));
        } else if (verb == u"text") {
            reportText(command[1], visibleChild(argument));
        } else if (verb == u"window") {
            report(QStringLiteral("window %1").arg(window->winId()));
        } else if (verb == u"openverbatix") {
            bringWindowForward(*window);
            report(QStringLiteral("openverbatix"));
        } else if (verb == u"row") {
            reportRow(command[1], list, SnippetListModel::AbbreviationRole, argument);
        } else if (verb == u"group") {
            reportRow(command[1], sidebar, SidebarModel::ObjectNameRole, QStringLiteral("sidebar-group-") + argument);
        } else if (verb == u"expand") {
            startExpansion(services, provider);
            report(services.accessibility().isAccessibilityEnabled() ? QStringLiteral("expanding")
                                                                     : QStringLiteral("error no accessibility"));
        } else if (verb == u"count") {
            report(QStringLiteral("count %1").arg(store.activeSnippets().size()));
        } else if (verb == u"screenshot") {
            reportSaved(window->grab(), argument, command[1]);
        } else {
            report(QStringLiteral("error unknown command"));
        }
    });
    reportFocusChanges();
    QCoro::waitFor(store.hydrationTask());
    reportBanner();
    showAndReportReadyWhenActive(*window);
    const int status = application.exec();
    delete window;
    return status;
}
