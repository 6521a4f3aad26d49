#include "app/ExternalExpansion.h"

#include "expansion/AccessibilityService.h"
#include "expansion/ClipboardHistoryPause.h"
#include "expansion/ScriptContent.h"
#include "expansion/TextInserter.h"
#include "macros/InlineParameterParser.h"
#include "macros/MacroEvaluator.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

ExternalExpansion::ExternalExpansion(Collaborators collaborators)
    : m_collaborators(std::move(collaborators))
    , m_snippetLookup(m_collaborators.snippetStore)
{
    if (!m_collaborators.clipboardHistory)
        m_collaborators.clipboardHistory = &ClipboardHistoryPause::none();
}

QCoro::Task<SnippetStore *> ExternalExpansion::loadedStore(SnippetStore *store)
{
    SnippetStore *loaded = store ? store : &m_collaborators.snippetStore;
    co_await loaded->hydrationTask();
    co_return loaded;
}

QCoro::Task<QString> ExternalExpansion::evaluate(
    Snippet snippet, QStringList arguments, bool readsClipboardAndSelection)
{
    // Scripts take neither arguments nor macros; the runner offers the
    // script the clipboard of its own accord.
    if (snippet.contentType == ContentType::JavaScript)
        co_return co_await ScriptContent::run(m_collaborators.scriptRunner, std::move(snippet.content));
    co_return co_await evaluateMacroText(std::move(snippet.content), std::move(arguments), readsClipboardAndSelection);
}

QCoro::Task<QString> ExternalExpansion::evaluateMacroText(
    QString content, QStringList arguments, bool readsClipboardAndSelection)
{
    EvaluationContext context;
    context.snippetStore = &m_snippetLookup;
    context.capturedClipboard = QString();
    context.capturedSelectedText = QString();
    if (readsClipboardAndSelection) {
        context.capturedClipboard = co_await m_collaborators.clipboardText();
        const std::optional<QString> selected
            = co_await m_collaborators.accessibility.selectedText(m_collaborators.workspace.frontmostApplication());
        context.capturedSelectedText = selected.value_or(QString());
    }

    MacroEvaluator &evaluator = m_collaborators.evaluator;
    const MacroEvaluationResult first = co_await evaluator.evaluate(content, context);
    if (first.fillInFields.isEmpty())
        co_return first.expandedContent;
    // The second pass shares the first one's plan, so nothing is computed twice.
    context.fillInValues = InlineParameterParser::bindArguments(first.fillInFields, arguments);
    const MacroEvaluationResult answered = co_await evaluator.evaluate(std::move(content), std::move(context));
    co_return answered.expandedContent;
}

QCoro::Task<> ExternalExpansion::deliver(QString text)
{
    if (!m_collaborators.accessibility.isAccessibilityEnabled()) {
        // Without the grant nothing can be pasted: the text waits on the
        // clipboard, as the user's own copy (the history keeps it).
        m_collaborators.pasteboard.write(Pasteboard::Selection::clipboard, plainTextContent(text));
        co_return;
    }
    if (!m_collaborators.settingsStore.settings().expandInPasswordFields) {
        const AccessibilityService::TypingFocus focus
            = m_collaborators.accessibility.typingFocus(m_collaborators.workspace);
        if (focus.isGuarded())
            co_return;
    }
    ClipboardHistoryPause *history = m_collaborators.clipboardHistory;
    history->suspendRecording();
    // The inserter blocks its thread while the main thread serves the clipboard.
    TextInserter *inserter = &m_collaborators.inserter;
    QFuture<bool> paste = QtConcurrent::run([inserter, text] { return inserter->pasteTextSegments(text); });
    co_await paste;
    history->resumeRecording(text);
}
