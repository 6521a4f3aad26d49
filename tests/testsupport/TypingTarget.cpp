#include "testsupport/TypingTarget.h"

#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TestTimeScale.h"

#include <QUrl>

TypingTarget::TypingTarget(const DesktopSession &session)
{
    QProcessEnvironment environment = session.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readReports(); });
    m_process.start(QStringLiteral(VERBATIX_TYPING_TARGET));
    if (!waitUntil([this] { return m_windowId != 0 || m_process.state() == QProcess::NotRunning; }) || m_windowId == 0)
        m_startFailure = QStringLiteral("the typing target did not start: ") + m_process.errorString();
}

TypingTarget::~TypingTarget()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(scaledCeilingMs(5000))) {
        m_process.kill();
        m_process.waitForFinished(scaledCeilingMs(5000));
    }
}

void TypingTarget::readReports()
{
    while (m_process.canReadLine()) {
        QStringList words = QString::fromUtf8(m_process.readLine()).trimmed().split(QLatin1Char(' '));
        const std::chrono::steady_clock::time_point stamp {std::chrono::nanoseconds(words.takeFirst().toLongLong())};
        if (words.isEmpty())
            continue;
        const QString &kind = words.constFirst();
        if (kind == QLatin1String("ready") && words.size() == 2)
            m_windowId = words[1].toULongLong();
        else if (kind == QLatin1String("text") && words.size() >= 2) {
            m_texts.insert(words[1], words.size() == 3 ? QUrl::fromPercentEncoding(words[2].toLatin1()) : QString());
            m_textChangedAt.insert(words[1], stamp);
            m_textHistory[words[1]].append({stamp, m_texts.value(words[1])});
        } else if (kind == QLatin1String("clipboard"))
            m_clipboard = words.size() == 2 ? QUrl::fromPercentEncoding(words[1].toLatin1()) : QString();
        else if (kind == QLatin1String("fonts")) {
            m_richEditorFonts = words.size() == 2
                ? QUrl::fromPercentEncoding(words[1].toLatin1()).split(QLatin1Char(','), Qt::SkipEmptyParts)
                : QStringList();
        } else if (kind == QLatin1String("offered"))
            m_lastOffered = words.size() == 2 ? QUrl::fromPercentEncoding(words[1].toLatin1()) : QString();
        else if (kind == QLatin1String("at") && words.size() == 4)
            m_centres.insert(words[1], QPoint(words[2].toInt(), words[3].toInt()));
        else if (kind == QLatin1String("focus") && words.size() == 2)
            m_focusedField = words[1];
        else if (kind == QLatin1String("key") && words.size() == 2)
            m_keys.append(words[1].toUInt());
        else if (kind == QLatin1String("done"))
            m_done.append(words.mid(1).join(QLatin1Char(' ')));
        else if (kind == QLatin1String("error"))
            m_errors.append(words.mid(1).join(QLatin1Char(' ')));
    }
}

bool TypingTarget::command(const QString &line)
{
    const qsizetype errorsBefore = m_errors.size();
    m_process.write(line.toUtf8() + '\n');
    return waitUntil([&] { return m_done.contains(line) || m_errors.size() > errorsBefore; })
        && m_errors.size() == errorsBefore && m_done.removeOne(line);
}

bool TypingTarget::setText(const QString &field, const QString &text)
{
    // The target reports the command as it read it, without a trailing space.
    const QString command = text.isEmpty()
        ? QStringLiteral("set ") + field
        : QStringLiteral("set %1 %2").arg(field, QString::fromLatin1(QUrl::toPercentEncoding(text)));
    return this->command(command) && waitForText(field, text);
}

bool TypingTarget::focus(const QString &field)
{
    return command(QStringLiteral("focus ") + field) && waitUntil([&] { return m_focusedField == field; });
}

bool TypingTarget::setClipboard(const QString &text)
{
    return command(QStringLiteral("setclipboard ") + QString::fromLatin1(QUrl::toPercentEncoding(text)));
}

std::optional<QString> TypingTarget::clipboardText()
{
    if (!command(QStringLiteral("clipboard")))
        return std::nullopt;
    return m_clipboard;
}

std::optional<std::chrono::steady_clock::time_point> TypingTarget::firstShowing(
    const QString &field, const QString &part, std::chrono::steady_clock::time_point since) const
{
    for (const auto &[at, text] : m_textHistory.value(field)) {
        if (at >= since && text.contains(part))
            return at;
    }
    return std::nullopt;
}

std::optional<QPoint> TypingTarget::centreOf(const QString &field)
{
    m_centres.remove(field);
    if (!command(QStringLiteral("where ") + field))
        return std::nullopt;
    return m_centres.value(field);
}

bool TypingTarget::setRichEditorFont(const QString &family, int pointSize)
{
    return command(
        QStringLiteral("font %1 %2").arg(QString::fromLatin1(QUrl::toPercentEncoding(family))).arg(pointSize));
}

std::optional<QStringList> TypingTarget::richEditorFonts()
{
    if (!command(QStringLiteral("fonts")))
        return std::nullopt;
    return m_richEditorFonts;
}

bool TypingTarget::waitForText(const QString &field, const QString &text)
{
    return waitUntil([&] { return m_texts.value(field) == text; });
}
