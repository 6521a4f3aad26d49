#include "expansion/TextInserter.h"

#include "expansion/InsertionRun_p.h"
#include "expansion/OwnKeyLedger.h"
#include "expansion/TrailingKeyWatcher.h"
#include "platform/Workspace.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QThread>

#include <QCoro/QCoroTimer>

namespace {

using std::chrono::milliseconds;

QPointer<TextInserter> sharedInserter;

// The segmented insertion's settling pauses after each paste.
constexpr milliseconds settleBetweenSegments {100};
constexpr milliseconds settleAfterLastSegment {250};
// A single paste at the caret waits less before its paste key.
constexpr milliseconds pasteAtCaretPause {0};
// The server moves the focus within a few milliseconds of the toolkit's report.
constexpr milliseconds focusLookInterval {2};
constexpr milliseconds lateFetchPollInterval {10};

bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The content, then a text piece for what goes after it.
InsertionPlan singlePiecePlan(
    const QString &typedText, bool deletesDelimiter, const PasteboardContent &content, const QString &textAfter)
{
    InsertionPlan plan;
    plan.typedText = typedText;
    plan.deletesDelimiter = deletesDelimiter;
    plan.contents = {content, {}};
    plan.texts = {QString(), textAfter};
    return plan;
}

} // namespace

// Counts an insertion in progress for as long as it lives.
class TextInserter::InFlight
{
public:
    explicit InFlight(TextInserter &inserter)
        : m_inserter(inserter)
    {
        std::lock_guard lock(m_inserter.m_inFlightMutex);
        ++m_inserter.m_inFlightDepth;
    }
    ~InFlight()
    {
        std::lock_guard lock(m_inserter.m_inFlightMutex);
        --m_inserter.m_inFlightDepth;
    }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;

private:
    TextInserter &m_inserter;
};

TextInserter::TextInserter(Collaborators collaborators, std::unique_ptr<InsertionPacer> pacer,
    std::chrono::milliseconds gateLimit, std::chrono::milliseconds lateStartLimit, QObject *parent)
    : QObject(parent)
    , m_collaborators(collaborators)
    , m_pacer(std::move(pacer))
    , m_gateLimit(gateLimit)
    , m_lateStartLimit(lateStartLimit)
    , m_trailingKeys(new TrailingKeyWatcher(collaborators.monitor, this))
{
    m_clock.start();
    m_lateFetchPoll.setInterval(lateFetchPollInterval);
    connect(&m_lateFetchPoll, &QTimer::timeout, this, &TextInserter::restoreFetched);
    m_typingPauseTimer.setSingleShot(true);
    connect(&m_typingPauseTimer, &QTimer::timeout, this, &TextInserter::restoreIfTypingPaused);
    if (!collaborators.monitor)
        return;
    connect(collaborators.monitor, &KeyboardMonitor::keyPressed, this, [this] { m_lastTypedAt = sinceStart(); });
    connect(collaborators.monitor, &KeyboardMonitor::specialKeyPressed, this, [this](KeyboardMonitor::SpecialKey key) {
        if (key == KeyboardMonitor::SpecialKey::space)
            m_lastTypedAt = sinceStart();
    });
}

// The user's clipboard does not wait for a pause that will not come.
TextInserter::~TextInserter()
{
    if (m_typingPauseTimer.isActive())
        restoreHandedOver();
}

TextInserter &TextInserter::shared()
{
    Q_ASSERT_X(sharedInserter, "TextInserter::shared", "the application has not wired the inserter");
    return *sharedInserter;
}

void TextInserter::setShared(TextInserter *inserter)
{
    sharedInserter = inserter;
}

std::optional<int> TextInserter::noteDecision(const QString &carried)
{
    const std::optional<int> decision = m_trailingKeys->start(carried);
    const std::optional<RunningApplication> frontmost
        = m_collaborators.workspace ? m_collaborators.workspace->frontmostApplication() : std::nullopt;
    if (decision)
        m_decisions.insert(*decision, {frontmost ? frontmost->windowId : 0, sinceStart()});
    return decision;
}

void TextInserter::dropDecision(int decision)
{
    m_decisions.remove(decision);
    m_trailingKeys->stop(decision);
    if (!m_trailingKeys->currentDecision() && !m_typingPauseTimer.isActive())
        restoreHandedOver();
}

bool TextInserter::typedSince(milliseconds since) const
{
    return m_lastTypedAt && *m_lastTypedAt >= since;
}

void TextInserter::restoreWhenTypingPauses()
{
    m_restoreDeferredAt = sinceStart();
    m_restoreBy = m_restoreDeferredAt + longestRestoreDelay;
    restoreIfTypingPaused();
}

void TextInserter::restoreIfTypingPaused()
{
    const milliseconds now = sinceStart();
    // Keys typed before were held: they are let go after the insertion, so
    // the pause counts from its end at the earliest.
    const milliseconds lastKey = std::max(m_lastTypedAt.value_or(m_restoreDeferredAt), m_restoreDeferredAt);
    const milliseconds quietFrom = lastKey + typingPause;
    if (now >= quietFrom || now >= m_restoreBy) {
        m_typingPauseTimer.stop();
        restoreHandedOver();
        return;
    }
    m_typingPauseTimer.start(std::min(quietFrom, m_restoreBy) - now);
}

void TextInserter::restoreHandedOver()
{
    for (const Pasteboard::Selection selection : {Pasteboard::Selection::clipboard, Pasteboard::Selection::primary}) {
        std::optional<PasteboardContent> &handedOver = m_handedOver[InsertionRun::indexOf(selection)];
        if (handedOver && !m_collaborators.pasteboard.changedSinceOurWrite(selection))
            m_collaborators.pasteboard.restore(selection, *handedOver);
        handedOver.reset();
    }
}

void TextInserter::restoreOnceFetched(Pasteboard::Selection selection, const PasteboardContent &before)
{
    m_awaitingFetch[InsertionRun::indexOf(selection)] = before;
    QList<Pasteboard::Selection> awaiting;
    for (const Pasteboard::Selection each : {Pasteboard::Selection::clipboard, Pasteboard::Selection::primary}) {
        if (m_awaitingFetch[InsertionRun::indexOf(each)])
            awaiting.append(each);
    }
    const milliseconds now = sinceStart();
    m_lateFetches.emplace(m_collaborators.pasteboard, awaiting, now);
    m_lateFetchDeadline = now + lateFetchLimit;
    m_lateFetchPoll.start();
}

// The same rule as the insertion's wait; at the late limit the content goes
// back unless a request is being served. An insertion that took the
// selections over has emptied the slots.
void TextInserter::restoreFetched()
{
    const bool awaiting = std::any_of(
        m_awaitingFetch.begin(), m_awaitingFetch.end(), [](const auto &before) { return before.has_value(); });
    const milliseconds now = sinceStart();
    const bool done = m_lateFetches && m_lateFetches->isDone(now);
    const bool late = now >= m_lateFetchDeadline && !(m_lateFetches && m_lateFetches->isServing());
    if (awaiting && !done && !late)
        return;
    m_lateFetchPoll.stop();
    if (awaiting && !done)
        qCWarning(lcTextInserter) << "the application did not finish fetching the pasted text within"
                                  << lateFetchLimit.count() << "ms; the clipboard is put back";
    m_lateFetches.reset();
    Pasteboard &pasteboard = m_collaborators.pasteboard;
    for (const Pasteboard::Selection selection : {Pasteboard::Selection::clipboard, Pasteboard::Selection::primary}) {
        std::optional<PasteboardContent> before = std::exchange(m_awaitingFetch[InsertionRun::indexOf(selection)], {});
        if (before && !pasteboard.changedSinceOurWrite(selection))
            pasteboard.restore(selection, *before);
    }
}

milliseconds TextInserter::sinceStart() const
{
    return milliseconds(m_clock.elapsed());
}

void TextInserter::notePanelHasKeyboard(int decision, quint64 panelWindow)
{
    m_trailingKeys->notePanelWindow(decision, panelWindow);
}

// The window manager reports the application active again a moment before
// the server sends it keys: Backspaces sent meanwhile went astray.
QCoro::Task<> TextInserter::untilKeysReachFrontmost(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::optional<RunningApplication> frontmost
            = m_collaborators.workspace ? m_collaborators.workspace->frontmostApplication() : std::nullopt;
        if (!m_collaborators.keys || !frontmost || m_collaborators.keys->hasKeyboardFocus(frontmost->windowId)
            || std::chrono::steady_clock::now() >= deadline)
            co_return;
        co_await QCoro::sleepFor(focusLookInterval);
    }
}

QString TextInserter::takeTypedBeforePanel(int decision, qsizetype typedInPanel)
{
    m_decisions.remove(decision);
    return m_trailingKeys->takeTypedBefore(decision, typedInPanel);
}

void TextInserter::setRunningLedger(OwnKeyLedger *ledger)
{
    std::lock_guard lock(m_runningLedgerMutex);
    m_runningLedger = ledger;
}

bool TextInserter::takeOwnKey(KeyboardMonitor::SpecialKey key)
{
    std::lock_guard lock(m_runningLedgerMutex);
    return m_runningLedger && m_runningLedger->takeEcho(key);
}

int TextInserter::inFlightDepth() const
{
    std::lock_guard lock(m_inFlightMutex);
    return m_inFlightDepth;
}

std::optional<CopyReason> TextInserter::takeCopiedInstead()
{
    const int reason = m_copiedInstead.exchange(-1);
    return reason < 0 ? std::nullopt : std::optional<CopyReason>(CopyReason(reason));
}

bool TextInserter::insertTextSegments(const TextInsertion &insertion)
{
    Q_ASSERT_X(!onMainThread(), "TextInserter::insertTextSegments", "insertions block their thread");
    Q_ASSERT(insertion.segments.size() == insertion.keystrokes.size() + 1);
    // Counted and locked twice, nested, as every segmented insertion is.
    const InFlight outer(*this);
    const std::lock_guard outerLock(m_expansionLock);
    const InFlight inner(*this);
    const std::lock_guard innerLock(m_expansionLock);

    InsertionPlan plan;
    plan.typedText = insertion.typedText;
    plan.deletesDelimiter = insertion.deletesDelimiter;
    plan.texts = insertion.segments;
    plan.contents.resize(insertion.segments.size());
    plan.keystrokes = insertion.keystrokes;
    plan.cursorPosition = insertion.cursorPosition;
    plan.settleBetweenPieces = settleBetweenSegments;
    plan.settleAfterLastPiece = settleAfterLastSegment;
    return InsertionRun(*this, std::move(plan)).perform();
}

bool TextInserter::pasteTextSegments(const QString &text)
{
    return insertTextSegments(TextInsertion {{}, false, {text}, {}, std::nullopt});
}

bool TextInserter::insertSinglePiece(
    const QString &typedText, bool deletesDelimiter, const PasteboardContent &content, const QString &textAfter)
{
    Q_ASSERT_X(!onMainThread(), "TextInserter::insertSinglePiece", "insertions block their thread");
    const InFlight inFlight(*this);
    const std::lock_guard lock(m_expansionLock);
    return InsertionRun(*this, singlePiecePlan(typedText, deletesDelimiter, content, textAfter)).perform();
}

bool TextInserter::insertImage(
    const QString &typedText, bool deletesDelimiter, const QByteArray &image, const QString &textAfter)
{
    const std::optional<PasteboardContent> content = imageContent(image);
    return content && insertSinglePiece(typedText, deletesDelimiter, *content, textAfter);
}

PasteboardContent richTextPasteboardContent(const RichTextContent &content)
{
    PasteboardContent items {{QStringLiteral("text/rtf"), content.rtf}};
    if (!content.html.isEmpty())
        items.append({QStringLiteral("text/html"), content.html.toUtf8()});
    items.append(plainTextContent(content.plainText));
    return items;
}

bool TextInserter::insertRichText(
    const QString &typedText, bool deletesDelimiter, const RichTextContent &content, const QString &textAfter)
{
    return insertSinglePiece(typedText, deletesDelimiter, richTextPasteboardContent(content), textAfter);
}

// Takes the lock like every other insertion, so that two pastes never
// restore each other's content over the user's; it is not counted in flight.
bool TextInserter::paste(const PasteboardContent &content)
{
    Q_ASSERT_X(!onMainThread(), "TextInserter::paste", "insertions block their thread");
    const std::lock_guard lock(m_expansionLock);
    InsertionPlan plan = singlePiecePlan({}, false, content, {});
    plan.pauseAfterDeletion = pasteAtCaretPause;
    return InsertionRun(*this, std::move(plan)).perform();
}

bool TextInserter::pasteImage(const QByteArray &image)
{
    const std::optional<PasteboardContent> content = imageContent(image);
    return content && paste(*content);
}

bool TextInserter::copyImage(const QByteArray &image)
{
    const std::optional<PasteboardContent> content = imageContent(image);
    return content && m_collaborators.pasteboard.write(Pasteboard::Selection::clipboard, *content);
}

std::optional<PasteboardContent> TextInserter::imageContent(const QByteArray &image)
{
    const QImage decoded = QImage::fromData(image);
    if (decoded.isNull())
        return std::nullopt;
    // PNG bytes go out as they came; other formats are converted.
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    QByteArray png = image;
    if (!image.startsWith(pngSignature)) {
        png.clear();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!decoded.save(&buffer, "PNG"))
            return std::nullopt;
    }
    return PasteboardContent {{QStringLiteral("image/png"), png}};
}
