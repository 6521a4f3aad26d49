// The preferences window on a real desktop, for end-to-end tests: the
// application's services over every Linux back end with the library in
// $VERBATIX_DATA_DIR, the Quick Search shortcut monitor on the X11 grabber,
// and the preferences as the shell makes them. Takes commands on standard
// input and reports on standard output, one line each:
//   tab <title>              shows that tab
//   text <name>              asks for the text of that visible field
//   keys <name>              asks whether typed keys go straight to it
// reports:
//   ready <window> <monitoring 0|1>  the library is loaded, the window shown
//   shown <name> <window>    a window of it became the focused one
//   focus <name>             the keyboard focus moved to that control
//   recorder <0|1> <warning> the recorder is idle or recording; "-": no warning
//   quick-search             the Quick Search panel opened
//   tab <title>              that tab is shown and drawn
//   text <name> <text>       the field's text, percent-encoded
//   keys <name> <0|1>        whether typed keys go straight to that field

#include "LinuxBackends.h"
#include "app/HotkeyCollisionRegistry.h"
#include "app/HotkeyMonitor.h"
#include "app/ShellWindowFactories.h"
#include "e2e/HostChannel.h"
#include "e2e/enginehost/StartExpansion.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/linux/PackageManagedUpdater.h"
#include "platform/linux/X11HotkeyGrabber.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "storage/SnippetStore.h"
#include "ui/panels/GlobalShortcutRecorderView.h"
#include "ui/panels/PreferencesView.h"
#include "ui/panels/QuickSearchWindowController.h"

#include <QApplication>
#include <QTabWidget>

#include <iostream>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    KeyboardLayout::setCurrent(XkbKeyboardLayout::fromServer());
    PlatformBackends backends = linuxBackends();
    const std::unique_ptr<X11HotkeyGrabber> grabber = X11HotkeyGrabber::create();
    if (!backends.workspace || !backends.pasteboard || !grabber) {
        std::cerr << "no X display" << std::endl;
        return 1;
    }
    AccessibilityProvider &provider = *backends.accessibility;
    const KeyEventTapFactory keyTaps = backends.keyTaps;
    ApplicationServices services(std::move(backends), ApplicationOptions::fromEnvironment());
    startExpansion(services, provider);

    QuickSearchWindowController quickSearch(QuickSearchWindowController::Collaborators {services.snippetStore(),
        services.accessibility(), services.workspace(), [](Snippet) -> QCoro::Task<> { co_return; }});
    HotkeyMonitor monitor(HotkeyMonitor::Collaborators {.grabber = *grabber,
        .registry = HotkeyCollisionRegistry::shared(),
        .settings = services.settingsStore(),
        .accessibility = services.accessibility(),
        .keyTaps = keyTaps});
    monitor.setHandler([&quickSearch] {
        quickSearch.show();
        report(QStringLiteral("quick-search"));
    });

    FakeLoginItem loginItem;
    PackageManagedUpdater updater;
    const WidgetShellWindows::Factories factories = shellWindowFactories({loginItem, updater});
    std::unique_ptr<QWidget> window;

    reportFocusedWindows();
    reportFocusChanges();
    const CommandInput input([&window](const QStringList &command) {
        const QString verb = command.value(0);
        if (verb == u"text")
            return reportText(command.value(1), visibleWidget(command.value(1)));
        if (verb == u"keys")
            return reportKeysGoTo(command.value(1), visibleWidget(command.value(1)));
        auto *preferences = qobject_cast<PreferencesView *>(window.get());
        if (command.value(0) != QLatin1String("tab") || !preferences)
            return report(QStringLiteral("error unknown command"));
        QTabWidget &tabs = preferences->tabs();
        const QString title = command.mid(1).join(u' ');
        for (int index = 0; index < tabs.count(); ++index) {
            if (tabs.tabText(index) != title)
                continue;
            tabs.setCurrentIndex(index);
            // Drawn and handed to the display before the report, so that a
            // picture taken after it shows the tab.
            preferences->repaint();
            return report(QStringLiteral("tab ") + title);
        }
        report(QStringLiteral("error no tab ") + title);
    });

    const auto open = [&] {
        window = factories.preferences();
        GlobalShortcutRecorderModel &recorder = window->findChild<GlobalShortcutRecorderView *>()->model();
        QObject::connect(&recorder, &GlobalShortcutRecorderModel::changed, &recorder, [&recorder] {
            report(QStringLiteral("recorder %1 %2")
                       .arg(recorder.isRecording() ? 1 : 0)
                       .arg(recorder.warning().value_or(QStringLiteral("-"))));
        });
        window->show();
        monitor.startMonitoring();
        report(QStringLiteral("ready %1 %2").arg(window->winId()).arg(monitor.isMonitoring() ? 1 : 0));
    };
    if (services.snippetStore().isHydrated())
        open();
    else
        QObject::connect(
            &services.snippetStore(), &SnippetStore::hydrationFinished, &application, open, Qt::SingleShotConnection);
    return application.exec();
}
