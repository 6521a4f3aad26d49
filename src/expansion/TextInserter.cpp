#include "expansion/TextInserter.h"

#include "base/KeyPath.h"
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
    std::chrono::milliseconds gateLimit, QObject *parent)
    : QObject(parent)
    , m_collaborators(collaborators)
    , m_pacer(std::move(pacer))
    , m_gateLimit(gateLimit)
    , m_trailingKeys(new TrailingKeyWatcher(collaborators.monitor, collaborators.pointerClicks, this))
    , m_restore(collaborators.pasteboard, collaborators.monitor, m_clock)
{
    m_clock.start();
    connect(&m_restore, &SelectionRestore::pasteNeverTaken, this, &TextInserter::pasteNeverTaken);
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
    if (!m_trailingKeys->currentDecision() && !m_restore.waitsForTypingPause())
        m_restore.restoreHandedOver();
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

TextInserter::PanelWait TextInserter::takeTypedBeforePanel(int decision, const QStringList &keysInPanel)
{
    const DecisionSite site = m_decisions.take(decision);
    KeySynthesizer *keys = m_collaborators.keys;
    const auto isTypedIn
        = [&](quint64 focus) { return site.window == 0 || (keys && keys->isWithin(focus, site.window)); };
    const TrailingKeyWatcher::TypedAroundPanel around
        = m_trailingKeys->takeTypedAroundPanel(decision, keysInPanel, isTypedIn);
    return {around.reachedWindow, {site.window, site.at, around.caretMayHaveMoved}};
}

std::optional<int> TextInserter::noteDecisionAfterPanel(const PanelWait &wait)
{
    const std::optional<int> decision = m_trailingKeys->start(wait.typedBefore);
    if (decision)
        m_decisions.insert(*decision, {wait.site.window, sinceStart(), wait.site.caretMayHaveMoved});
    return decision;
}

VERBATIX_KEY_PATH bool TextInserter::takeOwnKey(KeyboardMonitor::SpecialKey key)
{
    return m_runningLedger.takeEcho(key);
}

InsertionRunContext TextInserter::runContext()
{
    return {m_collaborators, *m_pacer, m_gateLimit, longestHold, fetchLimit, m_clock, *m_trailingKeys, m_decisions,
        m_restore, m_answeringField, m_runningLedger, m_copiedInstead, m_afterKeyboardsHeld};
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
    // A segmented insertion counts as two in flight (inFlightDepth() is 2
    // while it runs) and takes the recursive lock twice; callers ask only
    // whether any insertion is in flight.
    const InFlight outer(*this);
    const std::lock_guard outerLock(m_expansionLock);
    const InFlight inner(*this);
    const std::lock_guard innerLock(m_expansionLock);

    InsertionPlan plan;
    plan.typedText = insertion.typedText;
    plan.deletesDelimiter = insertion.deletesDelimiter;
    plan.texts = insertion.segments;
    plan.textIsOnlyWhatFollows = insertion.segments.join(QString()).size() <= insertion.textAfterLength;
    plan.contents.resize(insertion.segments.size());
    plan.keystrokes = insertion.keystrokes;
    plan.cursorPosition = insertion.cursorPosition;
    plan.settleBetweenPieces = settleBetweenSegments;
    plan.settleAfterLastPiece = settleAfterLastSegment;
    return InsertionRun(runContext(), std::move(plan)).perform();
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
    return InsertionRun(runContext(), singlePiecePlan(typedText, deletesDelimiter, content, textAfter)).perform();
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
bool TextInserter::paste(const PasteboardContent &content, quint64 into)
{
    Q_ASSERT_X(!onMainThread(), "TextInserter::paste", "insertions block their thread");
    const std::lock_guard lock(m_expansionLock);
    InsertionPlan plan = singlePiecePlan({}, false, content, {});
    plan.pauseAfterDeletion = pasteAtCaretPause;
    plan.chosenFor = into;
    return InsertionRun(runContext(), std::move(plan)).perform();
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
