// Quick Search on a real desktop, for end-to-end tests: the application's
// services over every Linux back end with the library in $VERBATIX_DATA_DIR,
// the Quick Search shortcut monitor on the X11 grabber and the panel on the
// X11 workspace, wired as the application wires them. Takes commands on
// standard input and reports on standard output, one line each:
//   record     opens a small window that records the next shortcut
//   keyboard   tells where the program's keyboard focus is
// reports:
//   ready <monitoring 0|1>  the library is loaded and the shortcut grabbed
//   shown <window>          the panel is the focus window
//   fill-in <window>        the fill-in panel is the focus window
//   results <query> <count>  the panel shows the results of a query
//   activated <abbreviation>  a snippet goes to the expansion engine
//   copied <abbreviation>   a snippet goes to the clipboard: its window did
//                           not come back in time
//   recording <window>      the recorder's window records
//   recorded <key code> <modifier bits, hex>
//   keyboard <window> <widget> <text>  the focus window (0: none of ours),
//                           the object name of the widget with the keyboard
//                           and, for a line field, its text (encoded)

#include "LinuxBackends.h"
#include "app/HotkeyCollisionRegistry.h"
#include "app/HotkeyMonitor.h"
#include "app/ShortcutRecordingSession.h"
#include "e2e/HostChannel.h"
#include "e2e/enginehost/StartExpansion.h"
#include "platform/linux/X11HotkeyGrabber.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/QuickSearchWindowController.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>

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
    ApplicationServices services(std::move(backends));
    startExpansion(services, provider);

    QuickSearchWindowController controller(QuickSearchWindowController::Collaborators {
        .store = services.snippetStore(),
        .accessibility = services.accessibility(),
        .workspace = services.workspace(),
        .activateSnippet = [&services](Snippet snippet) -> QCoro::Task<> {
            report(QStringLiteral("activated ") + snippet.abbreviation);
            co_await services.engine().activateSnippet(std::move(snippet));
        },
        .copySnippet = [&services](Snippet snippet) -> QCoro::Task<> {
            report(QStringLiteral("copied ") + snippet.abbreviation);
            co_await services.engine().copyChosenSnippet(std::move(snippet));
        },
    });
    QuickSearchViewModel &viewModel = controller.viewModel();
    QObject::connect(&viewModel, &QuickSearchViewModel::filteredSnippetsChanged, [&viewModel] {
        report(QStringLiteral("results %1 %2").arg(viewModel.searchText()).arg(viewModel.filteredSnippets().size()));
    });
    HotkeyCollisionRegistry &registry = HotkeyCollisionRegistry::shared();
    HotkeyMonitor monitor(
        HotkeyMonitor::Collaborators {*grabber, registry, services.settingsStore(), services.accessibility()});
    monitor.setHandler([&controller] { controller.show(); });
    QObject::connect(&application, &QGuiApplication::focusWindowChanged, [&controller](QWindow *window) {
        if (window && controller.panel() && window == controller.panel()->windowHandle())
            report(QStringLiteral("shown %1").arg(window->winId()));
        else if (window && window->title() == QLatin1String("Fill In"))
            report(QStringLiteral("fill-in %1").arg(window->winId()));
    });

    QLabel recorder(QStringLiteral("Type a shortcut"));
    recorder.setWindowTitle(QStringLiteral("Recorder"));
    recorder.resize(300, 100);
    ShortcutRecordingSession recording(registry);
    recording.setOnEnd([&recorder] { recorder.hide(); });
    const auto record = [&] {
        recorder.show();
        recording.start(&recorder, [&recording](const KeyEvent &event) -> std::optional<KeyEvent> {
            if (event.isModifierKey)
                return std::nullopt;
            report(QStringLiteral("recorded %1 %2").arg(event.keyCode).arg(event.modifiers.toInt(), 0, 16));
            recording.end();
            return std::nullopt;
        });
        report(QStringLiteral("recording %1").arg(recorder.winId()));
    };

    const auto reportKeyboard = [] {
        const QWindow *window = QGuiApplication::focusWindow();
        const QWidget *widget = QApplication::focusWidget();
        const auto *field = qobject_cast<const QLineEdit *>(widget);
        report(QStringLiteral("keyboard %1 %2 %3")
                   .arg(window ? window->winId() : 0)
                   .arg(widget && !widget->objectName().isEmpty() ? widget->objectName() : QStringLiteral("-"))
                   .arg(encoded(field ? field->text() : QString())));
    };

    const CommandInput input([&](const QStringList &command) {
        if (command.value(0) == QLatin1String("record"))
            record();
        else if (command.value(0) == QLatin1String("keyboard"))
            reportKeyboard();
    });
    monitor.startMonitoring();
    report(QStringLiteral("ready %1").arg(monitor.isMonitoring() ? 1 : 0));
    return application.exec();
}
