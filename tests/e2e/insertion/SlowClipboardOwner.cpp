// A program on the test desktop that owns a selection and is slow to hand
// out its content, as a browser encoding a large image on request is: it
// lists its formats at once and gives each one's bytes only after a pause.
// Arguments: clipboard|primary, the pause in milliseconds, then pairs of a
// format and the file holding its bytes. Prints "offered" once it owns the
// selection; ends when it is killed.

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <cstdio>

namespace {

class SlowMimeData final : public QMimeData
{
public:
    explicit SlowMimeData(unsigned long pause)
        : m_pause(pause)
    { }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        QThread::msleep(m_pause);
        return QMimeData::retrieveData(format, type);
    }

private:
    unsigned long m_pause;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 5 || arguments.size() % 2 == 0)
        return 2;
    auto *offer = new SlowMimeData(arguments[2].toULong());
    for (qsizetype index = 3; index + 1 < arguments.size(); index += 2) {
        QFile file(arguments[index + 1]);
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        offer->setData(arguments[index], file.readAll());
    }
    const QClipboard::Mode mode = arguments[1] == u"primary" ? QClipboard::Selection : QClipboard::Clipboard;
    QGuiApplication::clipboard()->setMimeData(offer, mode);
    std::puts("offered");
    std::fflush(stdout);
    return application.exec();
}
