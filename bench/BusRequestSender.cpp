// Another program of the user's, for the benchmarks that measure what the
// program's main thread goes through while outside requests arrive, so that
// the sender's own work is not done in the measured process:
//
//   bus_request_sender <request name>...
//
// It makes the named requests (HostileBusRequests.h), connects to the
// session bus of its environment, prints "ready", and on a line on its input
// sends them one after another, each waiting for its answer, prints "done"
// and ends. Exit status 2 for an unknown name or no bus.

#include "HostileBusRequests.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QList<QDBusMessage> requests;
    for (const QString &name : application.arguments().mid(1)) {
        const auto &all = HostileBusRequests::all();
        const auto found = std::find_if(
            all.cbegin(), all.cend(), [&](const auto &request) { return QLatin1StringView(request.name) == name; });
        if (found == all.cend()) {
            fprintf(stderr, "unknown request %s\n", qPrintable(name));
            return 2;
        }
        requests << HostileBusRequests::message(*found);
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fprintf(stderr, "no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 2;
    }
    puts("ready");
    fflush(stdout);
    char go[8];
    if (!fgets(go, sizeof go, stdin))
        return 2;
    for (const QDBusMessage &request : requests)
        bus.call(request, QDBus::Block, 120000);
    puts("done");
    fflush(stdout);
    return 0;
}
