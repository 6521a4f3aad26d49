// A test process that holds a private PostgreSQL server, for the check that
// the server ends with the test however the test ends. Once the server runs
// it prints "<socket folder> <port>" on one line ("failed <why>" when it could
// not start), then waits for the end of stdin.

#include "testsupport/PostgresServer.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const PostgresServer server;
    if (!server.failure().isEmpty()) {
        std::printf("failed %s\n", qPrintable(server.failure()));
        return 1;
    }
    const QMap<QByteArray, QByteArray> connection = server.connectionFor(QStringLiteral("postgres"));
    std::printf("%s %s\n", connection.value("host").constData(), connection.value("port").constData());
    std::fflush(stdout);
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) > 0) { }
    return 0;
}
