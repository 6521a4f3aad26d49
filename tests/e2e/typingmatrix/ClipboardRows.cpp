#include "ClipboardRows.h"

#include "app/ApplicationServices.h"
#include "platform/Workspace.h"
#include "testsupport/EventLoopWait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <vector>

#include <signal.h>

namespace TypingMatrix {

namespace {

using namespace std::chrono_literals;

const QString oldContent = QStringLiteral("OLD");

// A program of the tests' that ends with the row.
class Helper
{
public:
    Helper(const QString &program, const QStringList &arguments) { m_process.start(program, arguments); }
    ~Helper()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    Helper(const Helper &) = delete;
    Helper &operator=(const Helper &) = delete;

    QProcess &process() { return m_process; }

    bool waitForLine(const QByteArray &line)
    {
        return waitUntil([&] {
            m_output += m_process.readAllStandardOutput();
            return m_output.contains(line + '\n');
        });
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// xclip serving the old content on the selection until another owner comes.
std::unique_ptr<Helper> ownSelection(const QString &selection)
{
    auto xclip = std::make_unique<Helper>(
        QStringLiteral("xclip"), QStringList {QStringLiteral("-quiet"), QStringLiteral("-selection"), selection});
    xclip->process().write(oldContent.toUtf8());
    xclip->process().closeWriteChannel();
    return xclip;
}

} // namespace

RunOutcome runWithAClipboardManagerAndALateTerminal(
    ApplicationServices &services, Typist &typist, Target &xterm, milliseconds stall)
{
    RunOutcome run;
    const QString earlier = xterm.earlierText();
    Helper manager(QStringLiteral(VERBATIX_CLIPBOARD_MANAGER), {});
    std::vector<std::unique_ptr<Helper>> owners;
    owners.push_back(ownSelection(QStringLiteral("clipboard")));
    owners.push_back(ownSelection(QStringLiteral("primary")));
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!manager.waitForLine("ready") || !waitUntil([&] {
            return clipboard->text(QClipboard::Clipboard) == oldContent
                && clipboard->text(QClipboard::Selection) == oldContent;
        })
        || !xterm.prepare(earlier)) {
        run.got = QStringLiteral("(the run could not be prepared)");
        return run;
    }
    const std::optional<RunningApplication> &frontmost = services.workspace().frontmostApplication();
    const qint64 terminal = frontmost ? frontmost->processId : 0;
    const QString typed = u' ' + delimitedAbbreviation + u' ';
    const milliseconds gap = 30ms;
    // About 20 ms after the delimiter goes down, and for `stall`.
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [&] {
        ::kill(pid_t(terminal), SIGSTOP);
        QTimer::singleShot(stall, [terminal] { ::kill(pid_t(terminal), SIGCONT); });
    });
    const qint64 uses = useCount(services, delimitedAbbreviation);
    if (terminal != 0)
        stop.start(milliseconds((typed.size() - 1) * gap) + 20ms);
    run.gaps = typist.type(typed, gap);
    waitForUse(services, delimitedAbbreviation, uses);
    run.expected = earlier + QStringLiteral(" delimited ");
    run.got = xterm.finalText([&](const QString &text) { return text == run.expected; });
    // The terminal goes on in any case.
    ::kill(pid_t(terminal), SIGCONT);
    run.clipboardRestored = waitUntil([&] { return clipboard->text(QClipboard::Clipboard) == oldContent; }, 3s);
    run.exact = terminal != 0 && run.got == run.expected && run.clipboardRestored;
    return run;
}

} // namespace TypingMatrix
