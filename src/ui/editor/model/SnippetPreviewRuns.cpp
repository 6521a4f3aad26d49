#include "ui/editor/model/SnippetPreviewRuns.h"

#include "expansion/ScriptContent.h"
#include "macros/MacroEvaluator.h"
#include "providers/JavaScriptRunner.h"
#include "ui/editor/model/SnippetEditorState.h"

#include <array>

// The runner stops a script at its time limit, so the warning says that
// rather than promising a run that never ends.
const QString SnippetPreviewRuns::runawayWarning
    = QStringLiteral("This script appears to loop forever. It will be stopped after 5 seconds.");

SnippetPreviewRuns::SnippetPreviewRuns(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(collaborators)
    , m_lookup(collaborators.snippets)
{ }

SnippetPreviewRuns::~SnippetPreviewRuns()
{
    m_cancellation.cancel();
}

bool SnippetPreviewRuns::looksLikeRunawayScript(QStringView script)
{
    QString compact = script.toString();
    compact.remove(u' ');
    static const std::array loops {QStringLiteral("while(true)"), QStringLiteral("while(1)"), QStringLiteral("for(;;)"),
        QStringLiteral("do{}while(true)")};
    return std::any_of(
        loops.begin(), loops.end(), [&](const QString &loop) { return compact.contains(loop, Qt::CaseSensitive); });
}

void SnippetPreviewRuns::follow(ContentType contentType, const QString &content)
{
    std::optional<QString> scriptKey;
    if (contentType == ContentType::JavaScript)
        scriptKey = content;
    if (scriptKey != m_scriptKey) {
        m_scriptKey = scriptKey;
        if (!SnippetEditorState::showsJavaScriptPreview(contentType, content))
            setScriptOutput(QString());
        else if (m_scriptInFlight)
            m_scriptQueued = true;
        else
            startScriptRun(content);
    }

    const EvaluationKey evaluationKey {contentType, content};
    if (evaluationKey == m_evaluationKey)
        return;
    m_evaluationKey = evaluationKey;
    if (m_evaluationInFlight) {
        m_cancellation.cancel();
        m_evaluationQueued = SnippetEditorState::showsMacroPreview(contentType, content);
    } else if (SnippetEditorState::showsMacroPreview(contentType, content)) {
        startEvaluation(content);
    }
}

void SnippetPreviewRuns::startScriptRun(const QString &script)
{
    m_scriptInFlight = true;
    emit scriptRunningChanged();
    // Named first: GCC 12 mishandles temporaries handed to a coroutine.
    const QPointer<SnippetPreviewRuns> self(this);
    runScript(self, script);
}

QCoro::Task<> SnippetPreviewRuns::runScript(QPointer<SnippetPreviewRuns> self, QString script)
{
    JavaScriptRunner &runner = self->m_collaborators.scripts;
    QString program = SnippetEditorState::javaScriptPreviewSource(script);
    const JavaScriptResult result = co_await runner.execute(std::move(program));
    if (self)
        self->finishScriptRun(script, ScriptContent::outputText(result));
}

void SnippetPreviewRuns::finishScriptRun(const QString &script, const QString &output)
{
    m_scriptInFlight = false;
    const bool isCurrent = m_scriptKey == script;
    if (isCurrent)
        setScriptOutput(output);
    const bool runNewest = std::exchange(m_scriptQueued, false) && !isCurrent && m_scriptKey
        && SnippetEditorState::showsJavaScriptPreview(ContentType::JavaScript, *m_scriptKey);
    if (runNewest)
        startScriptRun(*m_scriptKey);
    else
        emit scriptRunningChanged();
}

void SnippetPreviewRuns::startEvaluation(const QString &content)
{
    m_cancellation = EvaluationCancellation();
    m_evaluationInFlight = true;
    emit evaluatingChanged();
    const QPointer<SnippetPreviewRuns> self(this);
    evaluate(self, content, m_cancellation);
}

QCoro::Task<> SnippetPreviewRuns::evaluate(
    QPointer<SnippetPreviewRuns> self, QString content, EvaluationCancellation cancellation)
{
    const EvaluationKey key = *self->m_evaluationKey;
    EvaluationContext context;
    context.snippetStore = &self->m_lookup;
    context.isPreviewOnly = true;
    MacroEvaluator &evaluator = self->m_collaborators.evaluator;
    const MacroEvaluationResult result
        = co_await evaluator.evaluate(std::move(content), std::move(context), cancellation);
    if (self)
        self->finishEvaluation(key, cancellation.isCancelled(), result.expandedContent);
}

void SnippetPreviewRuns::finishEvaluation(const EvaluationKey &key, bool cancelled, const QString &expanded)
{
    m_evaluationInFlight = false;
    if (!cancelled && key == m_evaluationKey)
        setExpandedContent(expanded);
    const bool runNewest = std::exchange(m_evaluationQueued, false) && m_evaluationKey
        && SnippetEditorState::showsMacroPreview(m_evaluationKey->contentType, m_evaluationKey->content);
    if (runNewest)
        startEvaluation(m_evaluationKey->content);
    else
        emit evaluatingChanged();
}

void SnippetPreviewRuns::setScriptOutput(const QString &output)
{
    if (output == m_scriptOutput)
        return;
    m_scriptOutput = output;
    emit scriptOutputChanged();
}

void SnippetPreviewRuns::setExpandedContent(const QString &expanded)
{
    if (expanded == m_expandedContent)
        return;
    m_expandedContent = expanded;
    emit expandedContentChanged();
}
