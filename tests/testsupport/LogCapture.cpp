#include "testsupport/LogCapture.h"

#include <QtGlobal>

namespace {
LogCapture *activeCapture = nullptr;
QStringList *activeLines = nullptr;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (activeLines)
        activeLines->append(QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ")
                            + message);
}
} // namespace

LogCapture::LogCapture()
{
    Q_ASSERT(!activeCapture);
    activeCapture = this;
    activeLines = &m_lines;
    previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
    activeCapture = nullptr;
    activeLines = nullptr;
}

QStringList LogCapture::messages(const QString &category) const
{
    const QString prefix = QStringLiteral("com.verbatix.Verbatix.") + category + QStringLiteral(": ");
    QStringList result;
    for (const QString &line : m_lines) {
        if (line.startsWith(prefix))
            result.append(line.mid(prefix.size()));
    }
    return result;
}
