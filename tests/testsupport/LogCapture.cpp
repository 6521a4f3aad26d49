#include "testsupport/LogCapture.h"

#include <QtGlobal>

namespace {
LogCapture *activeCapture = nullptr;
QStringList *activeLines = nullptr;
QList<QtMsgType> *activeLevels = nullptr;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType level, const QMessageLogContext &context, const QString &message)
{
    if (!activeLines)
        return;
    activeLines->append(QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message);
    activeLevels->append(level);
}

QString categoryPrefix(const QString &category)
{
    return QStringLiteral("com.verbatix.Verbatix.") + category + QStringLiteral(": ");
}
} // namespace

LogCapture::LogCapture()
{
    Q_ASSERT(!activeCapture);
    activeCapture = this;
    activeLines = &m_lines;
    activeLevels = &m_levels;
    previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
    activeCapture = nullptr;
    activeLines = nullptr;
    activeLevels = nullptr;
}

QStringList LogCapture::messages(const QString &category) const
{
    const QString prefix = categoryPrefix(category);
    QStringList result;
    for (const QString &line : m_lines) {
        if (line.startsWith(prefix))
            result.append(line.mid(prefix.size()));
    }
    return result;
}

QList<QtMsgType> LogCapture::levels(const QString &category) const
{
    const QString prefix = categoryPrefix(category);
    QList<QtMsgType> result;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).startsWith(prefix))
            result.append(m_levels.at(i));
    }
    return result;
}
