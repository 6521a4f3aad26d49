// Claims the instance channel in the folder given first, as the application
// does at start, for tests that need real processes. Prints "running" once it
// is the one instance, then each handed-over argument list as a JSON line.

#include "platform/linux/LocalInstanceChannel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString folder = arguments.takeFirst();
    auto claim = LocalInstanceChannel::claim(folder, arguments);
    switch (claim.role) {
    case LocalInstanceChannel::Role::HandedOver:
        return 0;
    case LocalInstanceChannel::Role::Unreachable:
        return 2;
    case LocalInstanceChannel::Role::NotTaken:
        return 3;
    case LocalInstanceChannel::Role::Running:
        break;
    }
    claim.channel->listen();
    QObject::connect(claim.channel.get(), &InstanceChannel::argumentsReceived, [](const QStringList &received) {
        const QByteArray line = QJsonDocument(QJsonArray::fromStringList(received)).toJson(QJsonDocument::Compact);
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    });
    std::puts("running");
    std::fflush(stdout);
    return application.exec();
}
