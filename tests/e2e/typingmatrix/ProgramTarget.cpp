#include "ProgramTarget.h"

#include "app/ApplicationServices.h"
#include "expansion/AccessibilityService.h"
#include "platform/Workspace.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/VisibleWindows.h"

#include <QClipboard>
#include <QGuiApplication>

namespace TypingMatrix {

using namespace std::chrono_literals;

bool activate(const DesktopSession &session, quint64 window)
{
    return session
        .run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)})
        .isEmpty();
}

bool isFrontmost(ApplicationServices &services, qint64 processId)
{
    const std::optional<RunningApplication> &frontmost = services.workspace().frontmostApplication();
    return frontmost && frontmost->processId == processId;
}

ProgramTarget::ProgramTarget(const DesktopSession &session, ApplicationServices &services, Typist &typist)
    : m_session(session)
    , m_services(services)
    , m_typist(typist)
{
    m_process.setProcessEnvironment(session.environment());
}

ProgramTarget::~ProgramTarget()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString ProgramTarget::startFailure() const
{
    return m_window == 0 ? m_name + QStringLiteral(" did not start") : QString();
}

// A browser's first start with a new profile takes tens of seconds on a
// machine whose every core is busy, hence a minute.
constexpr auto windowCeiling = 60s;

void ProgramTarget::start(const QString &program, const QStringList &arguments, const QString &title)
{
    m_process.start(program, arguments);
    if (hasStarted(program))
        m_window = waitForVisibleWindow(WindowTrait::Name, title, windowCeiling);
}

void ProgramTarget::awaitWindowOfProcess(const QString &program)
{
    if (hasStarted(program))
        m_window = waitForVisibleWindow(
            WindowTrait::ProcessId, QStringLiteral("^%1$").arg(m_process.processId()), windowCeiling);
}

bool ProgramTarget::hasStarted(const QString &program)
{
    m_name = program;
    return m_process.waitForStarted(10000);
}

// In front, with its field seen by the services: typing into a field they
// cannot see yet is refused, as a just-started program's may be on a busy
// machine.
bool ProgramTarget::focus()
{
    const auto readyForTyping = [&] {
        return isFrontmost(m_services, m_process.processId())
            && m_services.accessibility().typingFocus(m_services.workspace()).kind
            == AccessibilityService::TypingFocus::Kind::Field;
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        activate(m_session, m_window);
        if (waitUntil(readyForTyping, 2s))
            return true;
    }
    return false;
}

bool ProgramTarget::copyTheField()
{
    if (!focus())
        return false;
    m_typist.press(QStringLiteral("ctrl+a"));
    m_typist.press(QStringLiteral("ctrl+c"));
    return true;
}

bool ProgramTarget::focusAndType(const QString &text)
{
    if (!focus())
        return false;
    m_typist.type(text, 5ms);
    return true;
}

bool ProgramTarget::replaceText(const QString &text)
{
    if (!focus())
        return false;
    // Selected, then replaced by what is typed.
    m_typist.press(QStringLiteral("ctrl+a"));
    const QStringList lines = text.split(u'\n');
    for (qsizetype line = 0; line < lines.size(); ++line) {
        if (line > 0)
            m_typist.press(QStringLiteral("Return"));
        m_typist.type(lines[line], 5ms);
    }
    return true;
}

QString ProgramTarget::copiedText(const std::function<bool(const QString &)> &isExpected)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The copy makes the application the clipboard's owner. This process
    // stamps its next write to the clipboard (the next run's) with the last
    // X time it has seen, and the server refuses a write stamped before the
    // copy: a copy counts once this process has seen the owner change.
    int ownerChanges = 0;
    const QObject counting;
    QObject::connect(clipboard, &QClipboard::changed, &counting,
        [&ownerChanges](QClipboard::Mode mode) { ownerChanges += mode == QClipboard::Clipboard ? 1 : 0; });
    QString text;
    waitUntil(
        [&] {
            const int changesBefore = ownerChanges;
            m_typist.press(QStringLiteral("ctrl+a"));
            m_typist.press(QStringLiteral("ctrl+c"));
            // One copy at a time: an application seconds behind would
            // otherwise still be copying when the next run sets the
            // clipboard, and take it over.
            waitUntil([&] { return ownerChanges > changesBefore; }, 10s);
            // GTK copies line ends as CR LF.
            text = clipboard->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            return isExpected(text);
        },
        10s);
    return text;
}

} // namespace TypingMatrix
