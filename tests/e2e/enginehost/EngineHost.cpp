// The application's services on a real desktop, for end-to-end tests: the
// library in $VERBATIX_DATA_DIR, every Linux back end, the expansion engine
// and the fill-in panel, wired as the application wires them. It takes
// commands on standard input and reports on standard output, one line each,
// percent-encoded texts:
//   count <abbreviation>   reports "count <abbreviation> <use count>" once no
//                          expansion is under way
//   activate <abbreviation>  inserts the snippet as if chosen in a menu;
//                          reports "activated <abbreviation>" when done
//   screenshot <path>      saves the shown fill-in panel as a PNG; reports
//                          "screenshot <path>", or "error no panel"
//   library                shows a window like the library window, whose
//                          list, like the real one, reports an accessibility
//                          focus change after each expansion; reports
//                          "library <window id>"
// reports:
//   ready                  the library is loaded and expansion runs
//   clicks watched         a held match watches the pointer's clicks
//   preview <text>         the fill-in panel's preview changed
//   app <id>               another application is frontmost
//   focus <role> <pid>     the accessibility layer saw the focus move to an
//                          element of that role in that process ("focus
//                          ours" for an element of this program)

#include "StartExpansion.h"
#include "e2e/HostChannel.h"

#include "LinuxBackends.h"
#include "expansion/FillInViewModel.h"
#include "platform/KeyboardLayout.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "ui/panels/FloatingPanel.h"

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <iostream>
#include <memory>

namespace {

std::optional<Snippet> snippetFor(ApplicationServices &services, const QString &abbreviation)
{
    for (const Snippet &snippet : services.snippetStore().snippets()) {
        if (snippet.abbreviation == abbreviation)
            return snippet;
    }
    return std::nullopt;
}

// The panel as it is now, rendered afresh: the screen may not have caught
// up with the last keys yet.
bool saveShownPanel(const QString &path)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<FloatingPanel *>(window) && window->isVisible())
            return window->grab().save(path, "PNG");
    }
    return false;
}

QCoro::Task<> reportUseCount(ApplicationServices &services, QString word)
{
    ExpansionEngine &engine = services.engine();
    while (engine.activeExpansionSession())
        co_await qCoro(&engine, &ExpansionEngine::activeExpansionSessionChanged);
    const std::optional<Snippet> snippet = snippetFor(services, decoded(word));
    report(QStringLiteral("count %1 %2").arg(word, QString::number(snippet ? snippet->useCount : -1)));
}

// A list of groups, as the library window shows them.
std::unique_ptr<QWidget> showLibraryWindow(ExpansionEngine &engine)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Verbatix"));
    auto *list = new QListWidget(window.get());
    for (const QString &group :
        {QStringLiteral("All Snippets, 16 snippets"), QStringLiteral("Date & Time, 3 snippets")})
        list->addItem(group);
    list->setCurrentRow(0);
    (new QVBoxLayout(window.get()))->addWidget(list);
    window->show();
    QObject::connect(&engine, &ExpansionEngine::activeExpansionSessionChanged, list, [&engine, list] {
        if (engine.activeExpansionSession())
            return;
        QAccessibleEvent focus(list, QAccessible::Focus);
        focus.setChild(list->currentRow());
        QAccessible::updateAccessibility(&focus);
    });
    return window;
}

QCoro::Task<> activate(ExpansionEngine &engine, Snippet snippet, QString word)
{
    co_await engine.activateSnippet(std::move(snippet));
    report(QStringLiteral("activated ") + word);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    KeyboardLayout::setCurrent(XkbKeyboardLayout::fromServer());

    PlatformBackends backends = linuxBackends();
    if (!backends.workspace || !backends.pasteboard) {
        std::cerr << "no X display" << std::endl;
        return 1;
    }
    // A test checks that a held match watched the clicks.
    backends.pointerClicks = [watch = std::move(backends.pointerClicks)](std::function<void()> onClick) {
        std::unique_ptr<PointerClickMonitor> monitor = watch(std::move(onClick));
        if (monitor)
            report(QStringLiteral("clicks watched"));
        return monitor;
    };
    AccessibilityProvider &provider = *backends.accessibility;
    ApplicationServices services(std::move(backends));
    QObject::connect(&provider, &AccessibilityProvider::focusedElementChanged, [&provider] {
        const std::optional<AccessibleElement> element = provider.focusedElement();
        if (element && element->processId() == QCoreApplication::applicationPid())
            report(QStringLiteral("focus ours"));
        else if (element)
            report(QStringLiteral("focus %1 %2").arg(encoded(element->role()), QString::number(element->processId())));
    });
    Workspace &workspace = services.workspace();
    QObject::connect(&workspace, &Workspace::frontmostApplicationChanged, [&workspace] {
        if (const std::optional<RunningApplication> &application = workspace.frontmostApplication())
            report(QStringLiteral("app ") + encoded(application->bundleId));
    });
    FillInViewModel &fillIn = services.engine().fillInViewModel();
    QObject::connect(&fillIn, &FillInViewModel::previewChanged,
        [&fillIn] { report(QStringLiteral("preview ") + encoded(fillIn.previewText())); });
    startExpansion(services, provider);

    // Goes before the services whose engine its list follows.
    std::unique_ptr<QWidget> library;
    const CommandInput input([&](const QStringList &command) {
        const QString verb = command.value(0);
        const QString argument = command.size() == 2 ? decoded(command[1]) : QString();
        const std::optional<Snippet> snippet = snippetFor(services, argument);
        if (command.size() == 2 && verb == u"count") {
            reportUseCount(services, command[1]);
        } else if (command.size() == 2 && verb == u"activate" && snippet) {
            activate(services.engine(), *snippet, command[1]);
        } else if (command == QStringList {QStringLiteral("library")}) {
            library = showLibraryWindow(services.engine());
            report(QStringLiteral("library %1").arg(library->winId()));
        } else if (command.size() == 2 && verb == u"screenshot") {
            report(saveShownPanel(argument) ? QStringLiteral("screenshot ") + command[1]
                                            : QStringLiteral("error no panel"));
        } else {
            report(QStringLiteral("error unknown command"));
        }
    });
    report(QStringLiteral("ready"));
    return application.exec();
}
