// A small Qt program on the test desktop that owns the clipboard with the
// formats it is told: "offer <text> [<format>=<value>...]", every part
// percent-encoded, answered by "offered". Ends when its input closes.

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> parts = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (parts.size() < 2 || parts.first() != "offer")
                continue;
            auto *offer = new QMimeData;
            offer->setText(QString::fromUtf8(QByteArray::fromPercentEncoding(parts[1])));
            for (qsizetype index = 2; index < parts.size(); ++index) {
                const QByteArray pair = QByteArray::fromPercentEncoding(parts[index]);
                const qsizetype split = pair.indexOf('=');
                offer->setData(QString::fromUtf8(pair.left(split)), pair.mid(split + 1));
            }
            QGuiApplication::clipboard()->setMimeData(offer, QClipboard::Clipboard);
            std::puts("offered");
            std::fflush(stdout);
        }
    });
    std::puts("ready");
    std::fflush(stdout);
    return application.exec();
}
