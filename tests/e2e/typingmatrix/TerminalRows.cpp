#include "TerminalRows.h"

#include "ProgramTarget.h"
#include "app/ApplicationServices.h"
#include "expansion/TextInserter.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace TypingMatrix {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ShellTarget final : public ProgramTarget
{
public:
    ShellTarget(const DesktopSession &session, ApplicationServices &services, Typist &typist, Terminal terminal)
        : ProgramTarget(session, services, typist)
        , m_terminal(terminal)
        , m_history(m_home.filePath(QStringLiteral("history")))
    {
        // Each line is in the history file as soon as bash has read it.
        const QString startUp = m_home.filePath(QStringLiteral("start-up"));
        QFile rc(startUp);
        if (!rc.open(QIODevice::WriteOnly)
            || rc.write(QStringLiteral("PS1='$ '\nHISTFILE='%1'\nHISTCONTROL=\nHISTIGNORE=\nHISTSIZE=1000\n"
                                       "PROMPT_COMMAND='history -a'\n")
                            .arg(m_history)
                            .toUtf8())
                < 0)
            return;
        rc.close();
        const QStringList shell {QStringLiteral("-e"), QStringLiteral("env"), QStringLiteral("HOME=") + m_home.path(),
            QStringLiteral("INPUTRC=/dev/null"), QStringLiteral("bash"), QStringLiteral("--noprofile"),
            QStringLiteral("--rcfile"), startUp, QStringLiteral("-i")};
        if (terminal == Terminal::xterm) {
            start(QStringLiteral("xterm"),
                QStringList {QStringLiteral("-title"), QStringLiteral("matrix-shell")} + shell,
                QStringLiteral("matrix-shell"));
            return;
        }
        // A Konsole of its own, its window found by its process.
        m_process.start(QStringLiteral("konsole"),
            QStringList {
                QStringLiteral("--separate"), QStringLiteral("--hide-menubar"), QStringLiteral("--hide-tabbar")}
                + shell);
        awaitWindowOfProcess(QStringLiteral("konsole"));
    }

    QString name() const override
    {
        return m_terminal == Terminal::xterm ? QStringLiteral("xterm running bash")
                                             : QStringLiteral("Konsole running bash");
    }
    bool isMultiLine() const override { return true; }
    QString earlierText() const override { return QStringLiteral("echo it is "); }

    bool prepare(const QString &earlierText) override { return focusAndType(earlierText); }

    // The lines bash ran since the last call, joined. A Return goes first,
    // so that whatever stands at the prompt (an expansion pasted there)
    // is run and shows too; at an empty prompt it adds nothing.
    QString finalText(const std::function<bool(const QString &)> &isExpected) override
    {
        m_typist.press(QStringLiteral("Return"));
        QStringList lines;
        const auto ran = [&] { return QStringList(lines.mid(m_lines)).join(u'\n'); };
        waitUntil(
            [&] {
                lines = historyLines();
                return isExpected(ran());
            },
            3s);
        const QString text = ran();
        m_lines = qMax(m_lines, lines.size());
        return text;
    }

private:
    QStringList historyLines() const
    {
        QFile history(m_history);
        if (!history.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(history.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    Terminal m_terminal;
    QTemporaryDir m_home;
    QString m_history;
    qsizetype m_lines = 0;
};

// The terminal focused, its earlier text typed; false, with the outcome
// saying so, when it could not be focused.
bool prepareTerminal(Target &terminal, RunOutcome &run)
{
    if (terminal.prepare(terminal.earlierText()))
        return true;
    run.got = QStringLiteral("(%1 could not be focused)").arg(terminal.name());
    return false;
}

} // namespace

std::unique_ptr<Target> makeShellTarget(Rig &rig, Terminal terminal)
{
    return std::make_unique<ShellTarget>(DesktopSession::shared(), rig.services(), rig.typist(), terminal);
}

RunOutcome runReturnAfterAnAbbreviationInAShell(
    ApplicationServices &services, Typist &typist, Target &shell, milliseconds gap)
{
    RunOutcome run;
    const QString earlier = shell.earlierText();
    if (!prepareTerminal(shell, run))
        return run;
    const qint64 uses = useCount(services, yearAbbreviation);
    const QString next = QStringLiteral("echo next");
    run.gaps = typist.type(yearAbbreviation + u'\n', gap);
    run.gaps += typist.type(next + u'\n', gap);
    waitUntil([&] { return engineIsIdle(services); }, 10s);
    run.expected = earlier + yearAbbreviation + u'\n' + next;
    run.got = shell.finalText([&](const QString &text) { return text == run.expected; });
    const bool expanded = useCount(services, yearAbbreviation) != uses;
    if (expanded)
        run.got += QStringLiteral(" (counted as expanded)");
    run.exact = run.got == run.expected;
    return run;
}

RunOutcome runReturnRightAfterAnAbbreviation(
    ApplicationServices &services, Typist &typist, Target &xterm, milliseconds gap)
{
    RunOutcome run;
    const QString earlier = xterm.earlierText();
    if (!prepareTerminal(xterm, run))
        return run;
    const QString signature = QStringLiteral(";sig");
    const QString expansion = QStringLiteral("Best regards, Sam");
    const qint64 uses = useCount(services, signature);
    // When the insertion held the keyboards; shared with the hook, which may
    // outlive a run that gave up waiting.
    const auto heldAt = std::make_shared<std::atomic<Clock::rep>>(0);
    services.inserter().setAfterKeyboardsHeldForTests([heldAt] {
        Clock::rep none = 0;
        heldAt->compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    });
    // The Return is pressed no earlier than this.
    const Clock::time_point returnAt = Clock::now() + 4 * gap;
    run.gaps = typist.type(signature + QStringLiteral("\nz"), gap);
    waitForUse(services, signature, uses);
    services.inserter().setAfterKeyboardsHeldForTests({});
    run.expected = earlier + expansion + QStringLiteral("\nz");
    const QString asTyped = earlier + signature + QStringLiteral("\nz");
    run.got = xterm.finalText([&](const QString &text) { return text == run.expected || text == asTyped; });
    // Held before the Return was pressed, the keyboards kept it until the
    // expansion was in. Else the Return may have reached xterm first and
    // sent the line with the abbreviation in it: then nothing is typed, at
    // the next prompt or anywhere, and the expansion is copied.
    const bool heldBeforeTheReturn
        = heldAt->load() != 0 && Clock::time_point(Clock::duration(heldAt->load())) < returnAt;
    run.copiedInstead = !heldBeforeTheReturn && run.got == asTyped
        && waitUntil([&] { return QGuiApplication::clipboard()->text() == expansion; }, 3s);
    if (run.copiedInstead)
        run.expected = asTyped;
    run.exact = run.got == run.expected;
    return run;
}

} // namespace TypingMatrix
