// The main window on a real desktop, for end-to-end tests: the application's
// services over the library in $VERBATIX_DATA_DIR and every Linux back end,
// and one main window as the application shows it. It takes commands on
// standard input and reports on standard output, one line each,
// percent-encoded texts:
//   seed                 adds the group "Work" and the snippet ";sig";
//                        reports "seeded <group id>"
//   where <object name>  reports "at <object name> <x> <y>": the centre on
//                        the screen of the visible widget of that name
//   count                reports "count <n>": the live snippets
//   screenshot <path>    saves the window as a PNG; reports "screenshot <path>"
// reports:
//   ready                the window is shown
//   banner shown, banner gone   the accessibility banner came or went
//   displayed <n> snippets   the list shows n snippets
//   relaunch             the banner asked for a relaunch

#include "LinuxBackends.h"
#include "app/ApplicationServices.h"
#include "expansion/AccessibilityService.h"
#include "storage/SnippetStore.h"
#include "testsupport/target/CommandInput.h"
#include "ui/library/AccessibilityPermissionBanner.h"
#include "ui/library/MainWindow.h"
#include "ui/library/SnippetListViewModel.h"

#include <QApplication>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <iostream>

namespace {

void report(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

QString decoded(const QString &word)
{
    return QUrl::fromPercentEncoding(word.toLatin1());
}

void reportAt(const QString &word, const QWidget *widget, const QPoint &local)
{
    const QPoint global = widget->mapToGlobal(local);
    report(QStringLiteral("at %1 %2 %3").arg(word).arg(global.x()).arg(global.y()));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    PlatformBackends backends = linuxBackends();
    if (!backends.workspace) {
        std::cerr << "no X display" << std::endl;
        return 1;
    }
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
    SnippetListViewModel &viewModel = window->viewModel();
    QObject::connect(&viewModel, &SnippetListViewModel::contentsChanged,
        [&viewModel] { report(QStringLiteral("displayed %1 snippets").arg(viewModel.displayedSnippets().size())); });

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
        } else if (verb == u"where") {
            auto *widget = window->findChild<QWidget *>(argument);
            if (widget && widget->isVisible())
                reportAt(command[1], widget, widget->rect().center());
            else
                report(QStringLiteral("error no widget"));
        } else if (verb == u"count") {
            report(QStringLiteral("count %1").arg(store.activeSnippets().size()));
        } else if (verb == u"screenshot") {
            report(window->grab().save(argument, "PNG") ? QStringLiteral("screenshot ") + command[1]
                                                        : QStringLiteral("error not saved"));
        } else {
            report(QStringLiteral("error unknown command"));
        }
    });
    QCoro::waitFor(store.hydrationTask());
    window->show();
    reportBanner();
    report(QStringLiteral("ready"));
    const int status = application.exec();
    delete window;
    return status;
}
