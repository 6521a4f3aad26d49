// The application's services on a real desktop, for end-to-end tests: the
// library in $VERBATIX_DATA_DIR, every Linux back end, the expansion engine
// and the fill-in panel, wired as the application wires them. It takes
// commands on standard input and reports on standard output, one line each,
// percent-encoded texts:
//   count <abbreviation>   reports "count <abbreviation> <use count>"
// reports:
//   ready                  the library is loaded and expansion runs
//   focus <role> <pid>     the accessibility layer saw the focus move to an
//                          element of that role in that process

#include "StartExpansion.h"

#include "LinuxBackends.h"
#include "platform/KeyboardLayout.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "testsupport/target/CommandInput.h"

#include <QApplication>
#include <QUrl>

#include <iostream>

namespace {

void report(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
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
    AccessibilityProvider &provider = *backends.accessibility;
    ApplicationServices services(std::move(backends));
    QObject::connect(&provider, &AccessibilityProvider::focusedElementChanged, [&provider] {
        if (const std::optional<AccessibleElement> element = provider.focusedElement())
            report(QStringLiteral("focus %1 %2").arg(encoded(element->role())).arg(element->processId()));
    });
    startExpansion(services, provider);

    const CommandInput input([&](const QStringList &command) {
        if (command.size() != 2 || command[0] != u"count") {
            report(QStringLiteral("error unknown command"));
            return;
        }
        const QString abbreviation = QUrl::fromPercentEncoding(command[1].toLatin1());
        qint64 useCount = -1;
        for (const Snippet &snippet : services.snippetStore().snippets()) {
            if (snippet.abbreviation == abbreviation)
                useCount = snippet.useCount;
        }
        report(QStringLiteral("count %1 %2").arg(command[1]).arg(useCount));
    });
    report(QStringLiteral("ready"));
    return application.exec();
}
