#include "ClipboardRows.h"

#include "ClipboardOwnerChanges.h"
#include "e2e/SelectionAsOffered.h"

#include "app/ApplicationServices.h"
#include "clipboard/ClipboardHistoryService.h"
#include "platform/Workspace.h"
#include "platform/linux/X11Pasteboard.h"
#include "testsupport/EventLoopWait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <algorithm>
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
        return waitUntil([&] { return output().contains(line + '\n'); });
    }

    // Every line the program has said so far.
    const QByteArray &output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// xclip serving the content on the selection until another owner comes;
// none when it did not take the selection. The content alone does not tell:
// this process may still offer the same text from an earlier run.
std::unique_ptr<Helper> ownSelection(QClipboard::Mode mode, const QString &content = oldContent)
{
    const QString selection = mode == QClipboard::Clipboard ? QStringLiteral("clipboard") : QStringLiteral("primary");
    auto xclip = std::make_unique<Helper>(
        QStringLiteral("xclip"), QStringList {QStringLiteral("-quiet"), QStringLiteral("-selection"), selection});
    xclip->process().write(content.toUtf8());
    xclip->process().closeWriteChannel();
    QClipboard *clipboard = QGuiApplication::clipboard();
    const bool taken = waitUntil([&] {
        const bool ours = mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
        return !ours && clipboard->text(mode) == content;
    });
    return taken ? std::move(xclip) : nullptr;
}

// Types ";sig " into the target, whose text was `earlier`: the run expects
// the snippet after it, and got what the target shows.
void typeTheSignature(
    ApplicationServices &services, Typist &typist, Target &target, const QString &earlier, RunOutcome &run)
{
    const QString abbreviation = QStringLiteral(";sig");
    const qint64 uses = useCount(services, abbreviation);
    run.gaps = typist.type(abbreviation + u' ', 60ms);
    waitForUse(services, abbreviation, uses);
    run.expected = earlier + QStringLiteral("Best regards, Sam ");
    run.got = target.finalText([&](const QString &text) { return text == run.expected; });
}

} // namespace

RunOutcome runWithAClipboardManagerAndALateTerminal(
    ApplicationServices &services, Typist &typist, Target &xterm, milliseconds stall)
{
    RunOutcome run;
    const QString earlier = xterm.earlierText();
    Helper manager(QStringLiteral(VERBATIX_CLIPBOARD_MANAGER), {});
    QClipboard *clipboard = QGuiApplication::clipboard();
    const std::unique_ptr<Helper> clipboardOwner = ownSelection(QClipboard::Clipboard);
    const std::unique_ptr<Helper> primaryOwner = ownSelection(QClipboard::Selection);
    if (!manager.waitForLine("ready") || !clipboardOwner || !primaryOwner || !xterm.prepare(earlier)) {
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
    run.clipboardRestored = waitUntil([&] { return clipboard->text(QClipboard::Clipboard) == oldContent; }, restoreCeiling);
    run.exact = terminal != 0 && run.got == run.expected && run.clipboardRestored;
    return run;
}

RunOutcome runWithAStoppedClipboardOwner(ApplicationServices &services, Typist &typist, Target &multiLine)
{
    using Clock = std::chrono::steady_clock;
    RunOutcome run;
    const QString earlier = multiLine.earlierText();
    const std::unique_ptr<Helper> owner = ownSelection(QClipboard::Clipboard);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!owner || ::kill(pid_t(owner->process().processId()), SIGSTOP) != 0 || !multiLine.prepare(earlier)) {
        run.got = QStringLiteral("(the run could not be prepared)");
        return run;
    }
    const QString abbreviation = QStringLiteral(";sig");
    const QString typedOn = QStringLiteral(" abc");
    const QString typedLater = QStringLiteral(" then more\nnext line");
    const qint64 uses = useCount(services, abbreviation);
    const milliseconds gap = 60ms;
    const Clock::time_point since = Clock::now();
    run.gaps = typist.type(abbreviation + typedOn, gap);
    const Clock::time_point typedOnAt = typist.lastPressAt();
    // Waiting on the owner would put the expansion seconds late.
    const bool expandedBeforeTheLaterKeys
        = waitUntil([&] { return useCount(services, abbreviation) > uses; }, 2s);
    run.gaps += typist.type(
        typedLater, gap, std::max(milliseconds(0), std::chrono::ceil<milliseconds>(typedOnAt + 2s - Clock::now())));
    waitForUse(services, abbreviation, uses);
    run.expected = earlier + QStringLiteral("Best regards, Sam") + typedOn + typedLater;
    const QString copied = earlier + abbreviation + typedOn + typedLater;
    run.got = multiLine.finalText([&](const QString &text) { return text == run.expected || text == copied; });
    run.copiedInstead = run.got == copied && clipboard->text() == QStringLiteral("Best regards, Sam");
    const std::optional<Clock::time_point> shown = multiLine.firstShowing(typedOn, since);
    const bool reachedInTime = shown && *shown - typedOnAt <= 1s;
    run.exact = expandedBeforeTheLaterKeys && reachedInTime && (run.got == run.expected || run.copiedInstead);
    if (!expandedBeforeTheLaterKeys)
        run.got += QStringLiteral(" (not expanded within 2 s)");
    if (!reachedInTime)
        run.got += QStringLiteral(" (\"%1\" did not show within 1 s of its last key)").arg(typedOn);
    return run;
}

RunOutcome runFastWithStoppedOwnersOfBothSelections(ApplicationServices &services, Typist &typist, Target &multiLine)
{
    RunOutcome run;
    const QString earlier = multiLine.earlierText();
    const std::unique_ptr<Helper> clipboardOwner = ownSelection(QClipboard::Clipboard);
    const std::unique_ptr<Helper> primaryOwner = ownSelection(QClipboard::Selection);
    if (!clipboardOwner || !primaryOwner || ::kill(pid_t(clipboardOwner->process().processId()), SIGSTOP) != 0
        || ::kill(pid_t(primaryOwner->process().processId()), SIGSTOP) != 0 || !multiLine.prepare(earlier)) {
        run.got = QStringLiteral("(the run could not be prepared)");
        return run;
    }
    const QString abbreviation = QStringLiteral(";sig");
    const qint64 uses = useCount(services, abbreviation);
    // Only keys that add text: a Return typed before the insertion starts
    // means a copy, whatever the clipboard's owners do.
    run.gaps = typist.type(QStringLiteral("keep ") + abbreviation + QStringLiteral(" abc def"), 40ms);
    waitForUse(services, abbreviation, uses);
    run.expected = earlier + QStringLiteral("keep Best regards, Sam abc def");
    run.got = multiLine.finalText([&](const QString &text) { return text == run.expected; });
    run.exact = run.got == run.expected;
    ::kill(pid_t(clipboardOwner->process().processId()), SIGCONT);
    ::kill(pid_t(primaryOwner->process().processId()), SIGCONT);
    return run;
}

RunOutcome runCopiesRightBeforeASlowSnippet(
    ApplicationServices &services, Typist &typist, Target &multiLine, int copies)
{
    RunOutcome run;
    ClipboardHistoryService &history = services.clipboardHistory();
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString typedOn = QStringLiteral(" abc");
    history.clearHistory();
    history.startMonitoring();
    QStringList copied;
    for (int copy = 1; copy <= copies; ++copy) {
        const QString earlier = multiLine.earlierText();
        const QString text = QStringLiteral("the user's copy %1").arg(copy);
        const std::unique_ptr<Helper> owner = ownSelection(QClipboard::Clipboard, text);
        if (!owner || !multiLine.prepare(earlier)) {
            run.got = QStringLiteral("(copy %1 could not be prepared)").arg(copy);
            history.stopMonitoring();
            return run;
        }
        copied.prepend(text);
        const qint64 uses = useCount(services, slowAbbreviation);
        run.gaps += typist.type(slowAbbreviation + typedOn, 40ms);
        waitForUse(services, slowAbbreviation, uses);
        run.expected = earlier + QStringLiteral("SLOW") + typedOn;
        run.got = multiLine.finalText([&](const QString &got) { return got == run.expected; });
        run.clipboardRestored = waitUntil([&] { return clipboard->text() == text; }, restoreCeiling);
        if (run.got != run.expected || !run.clipboardRestored) {
            run.got += QStringLiteral(" (copy %1%2)")
                           .arg(copy)
                           .arg(run.clipboardRestored ? QString() : QStringLiteral(", not restored"));
            history.stopMonitoring();
            return run;
        }
    }
    waitUntil([&] { return !history.isCapturing(); });
    history.stopMonitoring();
    QStringList recorded;
    for (const ClipboardHistoryItem &item : history.history())
        recorded.append(item.content);
    run.exact = recorded == copied;
    if (!run.exact)
        run.got = QStringLiteral("the history holds: ") + recorded.join(QStringLiteral(" | "));
    return run;
}

RunOutcome runAnExpansionAfterACopy(ApplicationServices &services, Typist &typist, Target &terminal,
    const std::function<bool()> &copy, PrimaryAfterTheCopy primaryAfter)
{
    using Selection = Pasteboard::Selection;
    RunOutcome run;
    ClipboardOwnerChanges owners;
    const auto copied = [&] { return owners.count() > 0; };
    if (!owners.isWatching() || !copy() || !waitUntil(copied, 30s)) {
        run.got = QStringLiteral("(the program did not copy)");
        return run;
    }
    std::unique_ptr<Helper> primaryOwner;
    if (primaryAfter == PrimaryAfterTheCopy::selectedElsewhere) {
        primaryOwner = ownSelection(QClipboard::Selection, QStringLiteral("selected elsewhere"));
        if (!primaryOwner) {
            run.got = QStringLiteral("(the primary selection could not be taken)");
            return run;
        }
    }
    // What the selections hold once the user has turned to the terminal,
    // as close to the expansion as may be: gedit's own rich-text form of a
    // large selection has been seen to change between a read right after
    // the copy and one seconds later.
    const QString earlier = terminal.earlierText();
    if (!terminal.prepare(earlier)) {
        run.got = QStringLiteral("(the terminal could not be prepared)");
        return run;
    }
    const std::optional<PasteboardContent> clipboard = readAsAnotherProgram(Selection::clipboard);
    const std::optional<PasteboardContent> primary = readAsAnotherProgram(Selection::primary);
    if (!clipboard || clipboard->isEmpty() || !primary) {
        run.got = QStringLiteral("(the copy could not be read)");
        return run;
    }
    // The program may be busy for a while after making every form (Firefox
    // a picture's anew in each): the user types once it lists them on both
    // selections within the limit that tells a stopped program, a few times
    // in a row.
    const auto listsInTime = [](Selection selection) {
        const X11SelectionReader::Limits limits;
        return X11SelectionReader::begin(selection, {limits.answer, limits.answer, limits.answer},
                   [](const QStringList &) { return QStringList(); })
                   ->start()
            == X11SelectionReader::Start::asked;
    };
    int inARow = 0;
    const auto answersAtOnce = [&] {
        inARow = listsInTime(Selection::clipboard) && listsInTime(Selection::primary) ? inARow + 1 : 0;
        return inARow == 3;
    };
    if (!waitUntil(answersAtOnce, 30s)) {
        run.got = QStringLiteral("(the program stayed busy)");
        return run;
    }
    typeTheSignature(services, typist, terminal, earlier, run);
    QString changed;
    run.clipboardRestored = waitUntil(
        [&] {
            const QString onClipboard = formDifferences(*clipboard, readAsAnotherProgram(Selection::clipboard));
            const QString onPrimary = formDifferences(*primary, readAsAnotherProgram(Selection::primary));
            changed = QStringList {onClipboard.isEmpty() ? QString() : QStringLiteral("clipboard: ") + onClipboard,
                onPrimary.isEmpty() ? QString() : QStringLiteral("primary: ") + onPrimary}
                          .join(u' ')
                          .trimmed();
            return changed.isEmpty();
        },
        // Firefox may take the snapshot's whole total to make the forms of
        // a copied picture, each encoded anew, before they go back.
        restoreCeiling + X11Pasteboard::snapshotTotal);
    run.exact = run.got == run.expected && run.clipboardRestored;
    if (!run.clipboardRestored)
        run.got += QStringLiteral(" (%1 forms before; %2)").arg(clipboard->size()).arg(changed);
    return run;
}

RunOutcome runAnExpansionAfterALargeCopy(ApplicationServices &services, Typist &typist, Target &terminal,
    const QString &text, const std::function<bool()> &copy)
{
    // Printable, and another of each selection.
    const auto xclipText
        = [](QClipboard::Mode mode) { return QString(2 * 1024 * 1024, mode == QClipboard::Clipboard ? u'c' : u'p'); };
    std::vector<std::unique_ptr<Helper>> xclips;
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        std::unique_ptr<Helper> &xclip = xclips.emplace_back(ownSelection(mode, xclipText(mode)));
        if (!xclip) {
            RunOutcome run;
            run.got = QStringLiteral("(xclip did not copy)");
            return run;
        }
        // Asked for every form and never taken.
        X11SelectionReader::begin(
            mode == QClipboard::Clipboard ? Pasteboard::Selection::clipboard : Pasteboard::Selection::primary, {},
            [](const QStringList &offered) { return offered; });
    }
    // The program may still be taking the text in: copied again until both
    // selections hold it whole.
    const QByteArray utf8 = text.toUtf8();
    const auto holdsTheText = [&](Pasteboard::Selection selection) {
        const std::optional<PasteboardContent> read = readAsAnotherProgram(selection, {QStringLiteral("UTF8_STRING")});
        return read && read->size() == 1 && read->constFirst().data == utf8;
    };
    const auto copyWhole = [&] {
        return waitUntil(
            [&] {
                return copy() && holdsTheText(Pasteboard::Selection::clipboard)
                    && holdsTheText(Pasteboard::Selection::primary);
            },
            120s);
    };
    // A copy of part of the text, made while gedit still loads a large
    // file, is a copy all the same: the history looks only once the
    // program has copied the whole, and sees it copied again.
    if (!copyWhole()) {
        RunOutcome run;
        run.got = QStringLiteral("(the program did not copy the whole text)");
        return run;
    }
    ClipboardHistoryService &history = services.clipboardHistory();
    history.clearHistory();
    history.startMonitoring();
    RunOutcome run = runAnExpansionAfterACopy(services, typist, terminal, copyWhole);
    waitUntil([&] { return !history.isCapturing(); });
    history.stopMonitoring();
    QStringList recorded;
    for (const ClipboardHistoryItem &item : history.history())
        recorded.append(item.content);
    const QStringList expected
        = utf8.size() <= ClipboardHistoryService::recordingLimitBytes ? QStringList {text} : QStringList();
    if (recorded != expected) {
        run.exact = false;
        run.got += QStringLiteral(" (the history holds %1 items of %2 characters)")
                       .arg(recorded.size())
                       .arg(recorded.isEmpty() ? 0 : recorded.constFirst().size());
    }
    return run;
}

RunOutcome runWithAManagerThatHonoursOnlyTheKdeHint(
    ApplicationServices &services, Typist &typist, Target &terminal, milliseconds hintAfter)
{
    RunOutcome run;
    Helper manager(QStringLiteral(VERBATIX_CLIPBOARD_MANAGER),
        {QStringLiteral("--hint-after"), QString::number(hintAfter.count())});
    const std::unique_ptr<Helper> owner = ownSelection(QClipboard::Clipboard);
    if (!manager.waitForLine("ready") || !owner) {
        run.got = QStringLiteral("(the run could not be prepared)");
        return run;
    }
    // The first expansion shows the manager asking for the hint; the
    // second's paste is the one it must skip.
    const QByteArray recordedPaste = "recorded Best regards, Sam";
    bool recordedTheSecond = false;
    for (int expansion = 1; expansion <= 2; ++expansion) {
        const QString earlier = terminal.earlierText();
        const qsizetype recorded = manager.output().count(recordedPaste);
        const qsizetype skipped = manager.output().count("skipped\n");
        if (!terminal.prepare(earlier)) {
            run.got = QStringLiteral("(the terminal could not be prepared)");
            return run;
        }
        typeTheSignature(services, typist, terminal, earlier, run);
        run.clipboardRestored = waitUntil(
            [&] { return QGuiApplication::clipboard()->text(QClipboard::Clipboard) == oldContent; }, restoreCeiling);
        const bool told = waitUntil(
            [&] {
                return manager.output().count(recordedPaste) > recorded
                    || manager.output().count("skipped\n") > skipped;
            },
            restoreCeiling);
        recordedTheSecond = expansion == 2 && (!told || manager.output().count(recordedPaste) > recorded);
        if (run.got != run.expected || !run.clipboardRestored)
            return run;
    }
    run.exact = !recordedTheSecond;
    if (recordedTheSecond)
        run.got += QStringLiteral(" (the manager recorded the paste, or said nothing of it)");
    return run;
}

} // namespace TypingMatrix
