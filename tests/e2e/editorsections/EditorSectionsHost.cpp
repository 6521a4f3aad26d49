// The snippet editor's options section on a real desktop, for end-to-end
// tests: the application's services over every Linux back end with the
// library in $VERBATIX_DATA_DIR, the snippet shortcut monitor grabbing, and
// the section editing the snippet whose abbreviation $VERBATIX_EDITED_SNIPPET
// names.
// Takes commands on standard input and reports on standard output, one line
// each:
//   where <object name>   the centre of that control on the screen
//                         ("snippet-app-filter-list": the filter mode's open
//                         pop-up list)
//   row <id>              the centre of the application picker's row of that id
//   rows                  the ids of the picker's rows
// reports:
//   ready <monitoring 0|1>
//   at <what> <x> <y>     or "at <what> none" while there is no such thing shown
//   rows <ids>            joined by ","
//   recording <0|1>
//   hotkey <shortcut>     the edited snippet's shortcut, "none" without one
//   filter <mode> <ids>   its application filter, ids joined by ","
//   picker <window>       the application picker is the focus window
//   scanned               the picker lists what it found
//   fired <abbreviation>  a snippet's own shortcut fired

#include "LinuxBackends.h"
#include "app/ShortcutRecordingSession.h"
#include "app/SnippetHotkeyMonitor.h"
#include "e2e/HostChannel.h"
#include "e2e/enginehost/StartExpansion.h"
#include "model/RawEnum.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "ui/editor/AppPickerSheet.h"
#include "ui/editor/HotkeyRecorderView.h"
#include "ui/editor/SnippetEditorAppFilterSection.h"
#include "ui/editor/SnippetEditorOptionsSection.h"
#include "ui/editor/model/AppPickerListModel.h"
#include "ui/editor/model/SnippetEditorBinding.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QVBoxLayout>
#include <QWindow>

#include <iostream>

namespace {

// Only once the window is exposed: before the window manager has placed it,
// the position Qt knows is not where the window will be shown, and a click
// sent there misses.
void reportPoint(const QString &what, QWidget *widget, const QRect &rect)
{
    const QWindow *window = widget ? widget->window()->windowHandle() : nullptr;
    if (widget && widget->isVisible() && window && window->isExposed())
        reportAt(what, *widget, rect.center());
    else
        report(QStringLiteral("at %1 none").arg(what));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    KeyboardLayout::setCurrent(XkbKeyboardLayout::fromServer());
    PlatformBackends backends = linuxBackends();
    const QString abbreviation = qEnvironmentVariable("VERBATIX_EDITED_SNIPPET");
    if (!backends.workspace || !backends.hotkeys || abbreviation.isEmpty()) {
        std::cerr << "no X display, or no snippet named" << std::endl;
        return 1;
    }
    AccessibilityProvider &provider = *backends.accessibility;
    ApplicationServices services(std::move(backends));
    startExpansion(services, provider);
    const std::optional<Snippet> edited = services.snippetStore().enabledSnippet(abbreviation);
    if (!edited) {
        std::cerr << "no snippet " << abbreviation.toStdString() << std::endl;
        return 1;
    }

    SnippetHotkeyMonitor &monitor = *services.snippetHotkeys();
    monitor.setHandler([](const Snippet &snippet) { report(QStringLiteral("fired ") + snippet.abbreviation); });
    SnippetEditorBinding binding(services.snippetStore(), *edited);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Snippet Options"));
    auto *options = new SnippetEditorOptionsSection(
        binding, {services.settingsStore(), ShortcutRecordingSession::sharedFactory(), services.workspace()}, &window);
    options->setExpanded(true);
    // Keys meant for the pop-up go elsewhere until it is open: name its list
    // so that the test can wait for it.
    options->findChild<QComboBox *>(QStringLiteral("snippet-app-filter-picker"))
        ->view()
        ->setObjectName(QStringLiteral("snippet-app-filter-list"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(options);
    layout->addStretch();
    window.resize(520, 520);
    window.show();

    QObject::connect(&options->hotkeyRecorder(), &HotkeyRecorderView::recordingChanged,
        [](bool recording) { report(QStringLiteral("recording %1").arg(recording ? 1 : 0)); });
    QString lastHotkey;
    QString lastFilter;
    const auto reportSnippet = [&] {
        const Snippet snippet = binding.snippet();
        const QString hotkey = snippet.hotkey ? snippet.hotkey->displayString() : QStringLiteral("none");
        if (hotkey != lastHotkey)
            report(QStringLiteral("hotkey ") + (lastHotkey = hotkey));
        QStringList ids;
        for (const AppIdentifier &application : snippet.filteredApps)
            ids << application.bundleId;
        const QString filter = rawValue(snippet.appFilterMode) + u' ' + ids.join(u',');
        if (filter != lastFilter)
            report(QStringLiteral("filter ") + (lastFilter = filter));
    };
    QObject::connect(&binding, &SnippetEditorBinding::changed, reportSnippet);
    reportSnippet();
    QObject::connect(&application, &QGuiApplication::focusWindowChanged, [options](QWindow *focused) {
        AppPickerSheet *picker = options->appFilter().appPicker();
        if (!focused || !picker || focused != picker->windowHandle())
            return;
        report(QStringLiteral("picker %1").arg(focused->winId()));
        if (picker->isScanning())
            QObject::connect(picker, &AppPickerSheet::scanned, [] { report(QStringLiteral("scanned")); });
        else
            report(QStringLiteral("scanned"));
    });

    const CommandInput input([&](const QStringList &command) {
        if (command.value(0) == QLatin1String("where")) {
            QWidget *widget = visibleWidget(command.value(1));
            reportPoint(command.value(1), widget, widget ? widget->rect() : QRect());
        } else if (command.value(0) == QLatin1String("row")) {
            auto *list = qobject_cast<QListView *>(visibleWidget(QStringLiteral("app-picker-list")));
            const QAbstractItemModel *rows = list ? list->model() : nullptr;
            for (int row = 0; rows && row < rows->rowCount(); ++row) {
                const QModelIndex index = rows->index(row, 0);
                if (index.data(AppPickerListModel::BundleIdRole).toString() == command.value(1)) {
                    reportPoint(QStringLiteral("row"), list->viewport(), list->visualRect(index));
                    return;
                }
            }
            report(QStringLiteral("at row none"));
        } else if (command.value(0) == QLatin1String("rows")) {
            auto *list = qobject_cast<QListView *>(visibleWidget(QStringLiteral("app-picker-list")));
            QStringList ids;
            for (int row = 0; list && row < list->model()->rowCount(); ++row)
                ids << list->model()->index(row, 0).data(AppPickerListModel::BundleIdRole).toString();
            report(QStringLiteral("rows ") + ids.join(u','));
        }
    });
    monitor.startMonitoring();
    report(QStringLiteral("ready %1").arg(monitor.isMonitoring() ? 1 : 0));
    return application.exec();
}
