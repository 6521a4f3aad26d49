#include "testsupport/LogCapture.h"

#include <QtGlobal>

namespace {
QList<LogCapture::Entry> *activeEntries = nullptr;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType level, const QMessageLogContext &context, const QString &message)
{
    if (activeEntries)
        activeEntries->append(
            {level, QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message});
}
} // namespace

LogCapture::LogCapture()
{
    Q_ASSERT(!activeEntries);
    activeEntries = &m_entries;
    previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
    activeEntries = nullptr;
}

QList<LogCapture::Entry> LogCapture::entries(const QString &category) const
{
    const QString prefix = QStringLiteral("com.verbatix.Verbatix.") + category + QStringLiteral(": ");
    QList<Entry> result;
    for (const Entry &entry : m_entries) {
        if (entry.line.startsWith(prefix))
            result.append({entry.level, entry.line.mid(prefix.size())});
    }
    return result;
}

QStringList LogCapture::lines() const
{
    QStringList result;
    for (const Entry &entry : m_entries)
        result.append(entry.line);
    return result;
}

QStringList LogCapture::messages(const QString &category) const
{
    QStringList result;
    for (const Entry &entry : entries(category))
        result.append(entry.line);
    return result;
}

QList<QtMsgType> LogCapture::levels(const QString &category) const
{
    QList<QtMsgType> result;
    for (const Entry &entry : entries(category))
        result.append(entry.level);
    return result;
}
