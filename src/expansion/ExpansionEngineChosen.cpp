// A snippet chosen in a menu, a panel or by its shortcut: inserted at the
// caret without deleting anything, or copied when keys cannot be sent.

#include "expansion/ExpansionEngine.h"

#include "base/Logging.h"
#include "expansion/RenderedContent.h"
#include "expansion/TextInserter.h"
#include "platform/PasteChord.h"
#include "platform/Pasteboard.h"
#include "storage/SnippetStore.h"

namespace {
VERBATIX_LOGGING_CATEGORY(lcEngine, "ExpansionEngine")
} // namespace

QCoro::Task<> ExpansionEngine::insertChosenSnippet(Snippet snippet)
{
    if (!m_collaborators.snippetStore.isActive(snippet))
        co_return;
    // Chosen while the previous expansion finishes: it lands after it. A
    // pick is never dropped without a word: where its keys may not go, it is
    // copied with the notice.
    if (!co_await waitForRunningExpansion()) {
        qCInfo(lcEngine) << "the chosen snippet is copied instead: a fill-in panel waits for the user";
        co_await copyChosenInstead(std::move(snippet), CopyReason::fillInWaits);
        co_return;
    }
    const QUuid session = openExpansionSession();
    if (isTypingGuarded()) {
        qCInfo(lcEngine) << "the chosen snippet is copied instead: the focused field is a password field or cannot "
                            "be read";
        if (co_await copyChosenContent(snippet))
            m_feedback.recordExpansion(snippet, NotificationKind::Copy);
    } else if (co_await insertChosenContent(snippet)) {
        m_feedback.recordExpansion(snippet, NotificationKind::Expansion);
    } else if (const std::optional<CopyReason> reason = m_collaborators.inserter.takeCopiedInstead()) {
        m_feedback.recordExpansion(snippet, NotificationKind::Copy, *reason);
    }
    watchTheLastPaste(snippet);
    endExpansionSession(session);
}

QCoro::Task<bool> ExpansionEngine::insertChosenContent(const Snippet &snippet)
{
    TextInserter *inserter = &m_collaborators.inserter;
    if (snippet.contentType == ContentType::RichText && snippet.richTextData) {
        const RichTextContent richText = richTextSnippetContent(snippet);
        const PasteboardContent content = richTextPasteboardContent(richText);
        std::function<bool()> work = [inserter, content] { return inserter->paste(content); };
        co_return co_await startInsertionTask(snippet.content, std::move(work));
    }
    if (snippet.contentType == ContentType::JavaScript) {
        const QString output = co_await runJavaScriptContent(snippet.content);
        TextInsertion insertion;
        insertion.segments = QStringList {output};
        co_return co_await insertTextSegments(std::move(insertion));
    }
    if (snippet.contentType == ContentType::Image) {
        const std::optional<QByteArray> bytes = imageBytes(snippet);
        if (!bytes)
            co_return false;
        const QByteArray image = *bytes;
        std::function<bool()> work = [inserter, image] { return inserter->pasteImage(image); };
        co_return co_await startInsertionTask(std::nullopt, std::move(work));
    }
    const EvaluatedText evaluated = co_await evaluateTextContent(snippet.content, std::nullopt);
    const std::optional<MacroEvaluationResult> &result = evaluated.result;
    if (!result)
        co_return false;
    m_feedback.showMacroFailures(result->macroErrors, snippet);
    const QString &text = result->expandedContent;
    if (evaluated.panelKeptTheKeyboard) {
        copyWhatThePanelKept(snippet, text);
        co_return false;
    }
    if (!result->cursorPosition && result->keystrokes.isEmpty()) {
        if (const std::optional<RichTextContent> rendered = renderedRichText(snippet, text)) {
            const PasteboardContent content = richTextPasteboardContent(*rendered);
            std::function<bool()> work = [inserter, content] { return inserter->paste(content); };
            co_return co_await startInsertionTask(rendered->plainText, std::move(work));
        }
    }
    const TypedRoad nothingTyped;
    TextInsertion insertion = segmentedInsertion(*result, text, nothingTyped);
    co_return co_await insertTextSegments(std::move(insertion));
}

QCoro::Task<bool> ExpansionEngine::pasteClipboardPick(QString text, quint64 window)
{
    if (!co_await waitForRunningExpansion())
        co_return false;
    const QUuid session = openExpansionSession();
    TextInserter &inserter = m_collaborators.inserter;
    // The window manager reports the window active a moment before the
    // server sends it keys.
    co_await inserter.untilKeysReachFrontmost(m_timing.panelCloseLimit);
    TextInserter *running = &inserter;
    const PasteboardContent content = plainTextContent(text);
    std::function<bool()> work = [running, content, window] { return running->paste(content, window); };
    co_await startInsertionTask(text, std::move(work));
    const bool copied = inserter.takeCopiedInstead().has_value();
    endExpansionSession(session);
    co_return !copied;
}

QCoro::Task<> ExpansionEngine::copyChosenSnippet(Snippet snippet)
{
    // A copy written before the previous expansion puts the clipboard back
    // would be undone by it.
    if (!m_collaborators.snippetStore.isActive(snippet))
        co_return;
    if (!co_await waitForRunningExpansion()) {
        co_await copyChosenInstead(std::move(snippet), CopyReason::chosen);
        co_return;
    }
    const QUuid session = openExpansionSession();
    if (co_await copyChosenContent(snippet))
        m_feedback.recordExpansion(snippet, NotificationKind::Copy);
    endExpansionSession(session);
}

// While a fill-in panel waits, no insertion holds the clipboard: the copy
// stays, and the session stays the panel's.
QCoro::Task<> ExpansionEngine::copyChosenInstead(Snippet snippet, CopyReason reason)
{
    if (co_await copyChosenContent(snippet))
        m_feedback.recordExpansion(snippet, NotificationKind::Copy, reason);
}

void ExpansionEngine::copyWhatThePanelKept(const Snippet &snippet, const QString &text)
{
    if (copyEvaluatedText(snippet, text))
        m_feedback.recordExpansion(snippet, NotificationKind::Copy, CopyReason::windowChanged);
}

QCoro::Task<bool> ExpansionEngine::copyChosenContent(const Snippet &snippet)
{
    // The clipboard history is not paused: a copy is the user's own.
    PasteboardContent content;
    if (snippet.contentType == ContentType::RichText && snippet.richTextData) {
        const RichTextContent richText = richTextSnippetContent(snippet);
        content = richTextPasteboardContent(richText);
    } else if (snippet.contentType == ContentType::JavaScript) {
        const QString output = co_await runJavaScriptContent(snippet.content);
        content = plainTextContent(output);
    } else if (snippet.contentType == ContentType::Image) {
        const std::optional<QByteArray> bytes = imageBytes(snippet);
        co_return bytes &&m_collaborators.inserter.copyImage(*bytes);
    } else {
        // The panel keeping the keyboard does not matter: no key goes.
        const EvaluatedText evaluated = co_await evaluateTextContent(snippet.content, std::nullopt);
        const std::optional<MacroEvaluationResult> &result = evaluated.result;
        if (!result)
            co_return false;
        m_feedback.showMacroFailures(result->macroErrors, snippet);
        co_return copyEvaluatedText(snippet, result->expandedContent);
    }
    co_return copyToPasteSelections(content);
}

bool ExpansionEngine::copyEvaluatedText(const Snippet &snippet, const QString &text)
{
    // Caret and keys have no meaning on the clipboard; rendering is tried regardless.
    const std::optional<RichTextContent> rendered = renderedRichText(snippet, text);
    return copyToPasteSelections(rendered ? richTextPasteboardContent(*rendered) : plainTextContent(text));
}

bool ExpansionEngine::copyToPasteSelections(const PasteboardContent &content)
{
    // The notice names the frontmost application's paste chord; a terminal's
    // Shift+Insert may read the primary selection.
    bool written = true;
    for (const Pasteboard::Selection selection : PasteChord::ofFrontmost(&m_collaborators.workspace).selections)
        written = m_collaborators.pasteboard.write(selection, content) && written;
    return written;
}
