// The application shell on the offscreen platform, for tests with real
// processes: the program's own start-up, single instance, signals, windows
// and shutdown over in-memory stand-ins for the desktop. It claims the
// instance in $XDG_RUNTIME_DIR as the program does and writes the library
// in $VERBATIX_DATA_DIR. It reports on standard output, one line each:
//   link <url>     a verbatix: link reached the link handler

#include "FakeDesktop.h"
#include "app/ApplicationShell.h"
#include "app/ShellWindowFactories.h"
#include "platform/fake/FakeActivationPolicy.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeUpdater.h"
#include "platform/linux/LocalInstanceChannel.h"

#include <QApplication>
#include <QStandardPaths>

#include <iostream>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Verbatix"));
    QApplication::setQuitOnLastWindowClosed(false);

    auto instance = LocalInstanceChannel::claim(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), QCoreApplication::arguments().mid(1));
    if (instance.role == LocalInstanceChannel::Role::HandedOver)
        return 0;
    if (instance.role != LocalInstanceChannel::Role::Running)
        return 1;
    instance.channel->listen();

    FakeDesktop desktop;
    FakeActivationPolicy policy;
    FakeLoginItem loginItem;
    FakeUpdater updater;
    ApplicationShell shell(
        {
            .backends = desktop.backends(),
            .activationPolicy = policy,
            .loginItem = loginItem,
            .updater = updater,
            .instance = *instance.channel,
            .windows = shellWindowFactories({loginItem, updater}),
        },
        ApplicationOptions::fromEnvironment());
    shell.lifecycle().setURLHandler([](const QList<QUrl> &links) {
        for (const QUrl &link : links)
            std::cout << "link " << link.toString().toStdString() << std::endl;
    });
    shell.start(QCoreApplication::arguments().mid(1));
    return application.exec();
}
