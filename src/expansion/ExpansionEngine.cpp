#include "expansion/ExpansionEngine.h"

#include "base/Logging.h"
#include "expansion/AbbreviationDetector.h"
#include "expansion/AccessibilityService.h"
#include "expansion/ClipboardHistoryPause.h"
#include "expansion/ExpansionNotifier.h"
#include "expansion/ExpansionTurn.h"
#include "expansion/KeyboardMonitor.h"
#include "expansion/TextInserter.h"
#include "platform/Workspace.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QPointer>

namespace {
VERBATIX_LOGGING_CATEGORY(lcEngine, "ExpansionEngine")

ExpansionEngine *sharedEngine = nullptr;

// How often an expansion waiting for the field of a window that just came
// forward looks whether the field is known.
constexpr std::chrono::milliseconds fieldSearchLook {50};

// What ended a wait for the field of a window that just came forward.
const char *endOfFieldWait(const AccessibilityService::TypingFocus &focus)
{
    if (focus.isBeingSearched)
        return "still searched at the wait's limit";
    return focus.kind == AccessibilityService::TypingFocus::Kind::Unreadable ? "the search ended without it" : "seen";
}
} // namespace

ExpansionEngine::ExpansionEngine(Collaborators collaborators, Timing timing, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
    , m_timing(timing)
    , m_snippetLookup(m_collaborators.snippetStore)
    , m_feedback(
          ExpansionFeedback::Collaborators {
              .snippetStore = m_collaborators.snippetStore,
              .settingsStore = m_collaborators.settingsStore,
              .soundPlayer = m_collaborators.sounds,
              .notifier = m_collaborators.notifier ? *m_collaborators.notifier : ExpansionNotifier::none(),
              .now = m_collaborators.now,
          },
          timing.noticeDelay)
{
    if (!m_collaborators.notifier)
        m_collaborators.notifier = &ExpansionNotifier::none();
    if (!m_collaborators.clipboardHistory)
        m_collaborators.clipboardHistory = &ClipboardHistoryPause::none();
    setupCallbacks();
    followFrontmostApplication();
}

ExpansionEngine::~ExpansionEngine()
{
    // Expansions waiting for an insertion end while every member is there.
    m_insertions.end();
}

ExpansionEngine &ExpansionEngine::shared()
{
    Q_ASSERT_X(sharedEngine, "ExpansionEngine::shared", "wired at start");
    return *sharedEngine;
}

void ExpansionEngine::setShared(ExpansionEngine *engine)
{
    sharedEngine = engine;
}

void ExpansionEngine::setupCallbacks()
{
    AbbreviationDetector &detector = m_collaborators.detector;
    const QPointer<ExpansionEngine> self(this);
    m_collaborators.keyboardMonitor.setOnKeyPress([self](const QString &text) {
        if (self)
            self->m_collaborators.detector.handleTypedText(text);
    });
    // The inserter's own keys come back through the tap: they are no edit
    // of the user's to what the detector has seen typed.
    m_collaborators.keyboardMonitor.setOnSpecialKey([self](KeyboardMonitor::SpecialKey key) {
        if (self && !self->m_collaborators.inserter.takeOwnKey(key))
            self->m_collaborators.detector.handleSpecialKey(key);
    });
    detector.setOnAbbreviationDetected(
        [self](const Snippet &snippet, const QString &typed, const QStringList &arguments, const QString &delimiter) {
            if (self)
                self->performExpansion(snippet, typed, arguments, {}, delimiter);
        });
    detector.setOnPendingExpansionFlushed(
        [self](const Snippet &snippet, const QString &abbreviation, const QString &trailing) {
            const QStringList noCaptures;
            if (self)
                self->performExpansion(snippet, abbreviation, noCaptures, trailing);
        });
    detector.setOnPendingExpansionChanged([self](bool delayed) {
        if (self)
            self->setPendingInteractionMonitor(delayed);
    });
    detector.setOnAmbiguityDelayExpiring([self] {
        if (self)
            self->m_collaborators.keyboardMonitor.drain();
    });
    m_fieldSearchWake.setSingleShot(true);
    connect(&m_collaborators.accessibility.provider(), &AccessibilityProvider::focusSearchEnded, this, [this] {
        if (m_fieldSearchWake.isActive())
            m_fieldSearchWake.start(0);
    });
    connect(&m_collaborators.accessibility, &AccessibilityService::unreadableFocusRefused, this,
        [this](const QString &applicationName) { m_collaborators.notifier->showUnseenField(applicationName); });
    connect(
        &m_collaborators.inserter, &TextInserter::pasteNeverTaken, this, &ExpansionEngine::noticeThePasteNeverTaken);
}

void ExpansionEngine::followFrontmostApplication()
{
    // An application that names no id leaves the detector's application as it was.
    const auto pass = [this] {
        const std::optional<RunningApplication> &frontmost = m_collaborators.workspace.frontmostApplication();
        if (frontmost && !frontmost->bundleId.isEmpty())
            m_collaborators.detector.updateCurrentApp(frontmost->bundleId);
        m_collaborators.accessibility.provider().setActiveWindowProcess(frontmost ? frontmost->processId : 0);
    };
    connect(&m_collaborators.workspace, &Workspace::frontmostApplicationChanged, this, [this, pass] {
        pass();
        if (const std::optional<RunningApplication> &frontmost = m_collaborators.workspace.frontmostApplication())
            m_collaborators.accessibility.noteWindowCameForward(*frontmost);
    });
    pass();
}

void ExpansionEngine::setPendingInteractionMonitor(bool delayed)
{
    if (!delayed) {
        m_pendingInteractionMonitor.reset();
        return;
    }
    if (m_pendingInteractionMonitor || !m_collaborators.pointerClicks)
        return;
    // A click elsewhere drops the delayed match; the detector's change then
    // removes the monitor.
    const QPointer<ExpansionEngine> self(this);
    m_pendingInteractionMonitor = m_collaborators.pointerClicks([self] {
        if (self)
            self->m_collaborators.detector.cancelPendingExpansion();
    });
}

void ExpansionEngine::start()
{
    if (m_isRunning)
        return;
    if (m_collaborators.accessibility.isAccessibilityEnabled())
        m_collaborators.keyboardMonitor.startMonitoring();
    setRunning(true);
}

void ExpansionEngine::stop()
{
    m_collaborators.keyboardMonitor.stopMonitoring();
    m_collaborators.detector.cancelPendingExpansion();
    m_collaborators.detector.clearBuffer();
    setRunning(false);
}

void ExpansionEngine::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged(running);
}

QCoro::Task<> ExpansionEngine::activateSnippet(Snippet snippet)
{
    if (!m_collaborators.snippetStore.isActive(snippet))
        co_return;
    if (m_collaborators.accessibility.isAccessibilityEnabled())
        co_await insertChosenSnippet(std::move(snippet));
    else
        co_await copyChosenSnippet(std::move(snippet));
}

bool ExpansionEngine::isTypingGuarded() const
{
    if (m_collaborators.settingsStore.settings().expandInPasswordFields)
        return false;
    return m_collaborators.accessibility.typingFocus(m_collaborators.workspace).isGuarded();
}

bool ExpansionEngine::isFieldBeingSearched() const
{
    return m_collaborators.accessibility.typingFocus(m_collaborators.workspace).isBeingSearched;
}

QCoro::Task<bool> ExpansionEngine::isTypingGuardedOnceFieldFound()
{
    if (m_collaborators.settingsStore.settings().expandInPasswordFields)
        co_return false;
    AccessibilityService &accessibility = m_collaborators.accessibility;
    const Workspace &workspace = m_collaborators.workspace;
    AccessibilityService::TypingFocus focus = accessibility.typingFocus(workspace);
    // The search ends with a signal; a focus announced late, or the window's
    // time for it running out, is seen at the next look. The abbreviation
    // waits as long as the search goes on, past the window's grace: a window
    // opened on a busy desktop may publish its field seconds after it became
    // active. A search begun anew once one gave up does not make it wait
    // longer than one search.
    const auto waitStart = std::chrono::steady_clock::now();
    const auto deadline = waitStart + AccessibilityProvider::focusSearchLimit;
    while (focus.isBeingSearched && std::chrono::steady_clock::now() < deadline) {
        // A timer's time-out resumes its waiters at once; a signal awaited
        // with a time-out may still resume a wait that timed out and went.
        if (!m_fieldSearchWake.isActive())
            m_fieldSearchWake.start(fieldSearchLook);
        co_await m_fieldSearchWake;
        focus = accessibility.typingFocus(workspace);
    }
    const auto waited
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - waitStart);
    qCDebug(lcEngine) << "the abbreviation waited" << waited.count() << "ms for the field:" << endOfFieldWait(focus);
    // The keys of the window were kept while its field was searched for: the
    // refusal is told here instead.
    if (focus.kind == AccessibilityService::TypingFocus::Kind::Unreadable && !workspace.isKeyboardGrabbed()
        && workspace.frontmostApplication())
        accessibility.noteUnreadableRefusal(*workspace.frontmostApplication());
    else if (focus.kind == AccessibilityService::TypingFocus::Kind::Unreadable && workspace.isKeyboardGrabbed())
        qCDebug(lcEngine) << "no expansion: another program took the keyboard while the field was searched for";
    co_return focus.isGuarded();
}

bool ExpansionEngine::returnSubmits() const
{
    const Workspace &workspace = m_collaborators.workspace;
    if (workspace.frontmostApplication() && workspace.frontmostApplication()->isTerminalEmulator)
        return true;
    AccessibilityService &accessibility = m_collaborators.accessibility;
    const std::optional<AccessibleElement> element = accessibility.typingFocus(workspace).element;
    return !element || accessibility.provider().isSingleLine(*element);
}

// A turn wakes its waiter once: a signal of the engine's own could wake one
// twice when the session changes twice before the waiter runs.
QCoro::Task<bool> ExpansionEngine::waitForRunningExpansion()
{
    bool firstInLine = false;
    while (m_activeExpansionSession || m_turnGiven || (!firstInLine && !m_turns.isEmpty())) {
        if (m_activeExpansionSession && m_fillInViewModel.isPresented())
            co_return false;
        // A chosen snippet that started before the turn was taken keeps
        // this one first in line.
        auto *turn = new ExpansionTurn(this);
        if (firstInLine)
            m_turns.prepend(turn);
        else
            m_turns.append(turn);
        co_await qCoro(turn, &ExpansionTurn::given);
        turn->deleteLater();
        m_turnGiven = false;
        firstInLine = true;
    }
    co_return true;
}

QUuid ExpansionEngine::openExpansionSession()
{
    const QUuid session = QUuid::createUuid();
    m_activeExpansionSession = session;
    emit activeExpansionSessionChanged();
    return session;
}

void ExpansionEngine::endExpansionSession(const QUuid &session)
{
    if (m_activeExpansionSession != session)
        return;
    m_activeExpansionSession.reset();
    emit activeExpansionSessionChanged();
    if (!m_activeExpansionSession && !m_turnGiven && !m_turns.isEmpty()) {
        m_turnGiven = true;
        m_turns.takeFirst()->give();
    }
}

QCoro::Task<bool> ExpansionEngine::startInsertionTask(std::optional<QString> textToIgnore, std::function<bool()> work)
{
    ClipboardHistoryPause *history = m_collaborators.clipboardHistory;
    history->suspendRecording();
    // The inserter blocks its thread while it waits for the main thread to
    // write and serve the clipboard.
    const bool inserted = co_await m_insertions.run(std::move(work));
    // Read in the turn the insertion comes back in: a later insertion waits
    // for this paste before it writes, so the paste named is this one's.
    m_insertedPaste = m_collaborators.inserter.pasteAwaitingFetch();
    history->resumeRecording(textToIgnore);
    co_return inserted;
}

QCoro::Task<bool> ExpansionEngine::insertTextSegments(TextInsertion insertion)
{
    TextInserter *inserter = &m_collaborators.inserter;
    const QString text = insertion.segments.join(QString());
    std::function<bool()> work = [inserter, insertion] { return inserter->insertTextSegments(insertion); };
    const bool inserted = co_await startInsertionTask(text, std::move(work));
    co_return inserted;
}

void ExpansionEngine::watchTheLastPaste(const Snippet &snippet)
{
    if (const std::optional<quint64> paste = std::exchange(m_insertedPaste, std::nullopt))
        m_watchedPaste = WatchedPaste {*paste, snippet};
}

// The expansion was counted as typed; the abbreviation is gone and the
// expansion waits on the clipboard: the user is told, as for a copy.
void ExpansionEngine::noticeThePasteNeverTaken(quint64 paste)
{
    if (!m_watchedPaste || m_watchedPaste->paste != paste)
        return;
    m_feedback.noticeCopied(m_watchedPaste->snippet, CopyReason::pasteNotTaken);
    m_watchedPaste.reset();
}

QCoro::Task<bool> ExpansionEngine::insertRichText(
    QString typedText, bool deletesDelimiter, RichTextContent content, QString textAfter)
{
    TextInserter *inserter = &m_collaborators.inserter;
    const QString plainText = content.plainText;
    std::function<bool()> work = [inserter, typedText, deletesDelimiter, content, textAfter] {
        return inserter->insertRichText(typedText, deletesDelimiter, content, textAfter);
    };
    const bool inserted = co_await startInsertionTask(plainText, std::move(work));
    co_return inserted;
}
