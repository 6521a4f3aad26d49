// The fill-in panel on a real desktop, for end-to-end tests: the view model,
// its panel controller and the X11 workspace, as the application wires them.
// It takes commands on standard input and reports on standard output, one
// line each, percent-encoded texts:
//   present <content>    evaluates the content as a snippet and opens its
//                        fill-in request
// reports:
//   ready                the host runs
//   shown <window> <ms>  the panel is the active window, so long after the
//                        request opened
//   inserted <text> <values>  Insert: the final text, the values as
//                        key=value pairs joined by "&"
//   cancelled            the request was cancelled
//   closed               the panel is gone and the earlier window active

#include "e2e/HostChannel.h"
#include "expansion/FillInViewModel.h"
#include "macros/MacroEvaluator.h"
#include "platform/linux/X11Workspace.h"
#include "ui/panels/FillInWindowController.h"
#include "ui/panels/FloatingPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <iostream>

namespace {

QString encoded(const QHash<QString, QString> &values)
{
    QStringList pairs;
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        pairs << encoded(value.key()) + u'=' + encoded(value.value());
    pairs.sort();
    return encoded(pairs.join(u'&'));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<X11Workspace> workspace = X11Workspace::create();
    if (!workspace) {
        std::cerr << "no X display" << std::endl;
        return 1;
    }
    FillInViewModel viewModel;
    FillInWindowController controller(viewModel, *workspace);
    MacroEvaluator evaluator {MacroEvaluator::Services {}};
    QElapsedTimer sincePresent;

    QObject::connect(&viewModel, &FillInViewModel::panelClosed, [] { report(QStringLiteral("closed")); });
    QObject::connect(&application, &QGuiApplication::focusWindowChanged, [&](QWindow *window) {
        if (window && controller.panel() && window == controller.panel()->windowHandle() && sincePresent.isValid()) {
            report(QStringLiteral("shown %1 %2").arg(window->winId()).arg(sincePresent.elapsed()));
            sincePresent.invalidate();
        }
    });

    const auto present = [&](const QString &content) {
        const MacroEvaluationResult first = QCoro::waitFor(evaluator.evaluate(content));
        sincePresent.start();
        viewModel.presentFields(
            first.fillInFields, content, first.parsedMacros, EvaluationContext {},
            [] { report(QStringLiteral("cancelled")); },
            [](const QString &finalText, const QHash<QString, QString> &values) {
                report(QStringLiteral("inserted %1 %2").arg(encoded(finalText), encoded(values)));
            });
    };

    const CommandInput input([&](const QStringList &command) {
        if (command.size() == 2 && command[0] == u"present")
            present(QUrl::fromPercentEncoding(command[1].toLatin1()));
        else
            report(QStringLiteral("error unknown command"));
    });
    report(QStringLiteral("ready"));
    return application.exec();
}
