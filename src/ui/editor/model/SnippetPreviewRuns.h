#pragma once

#include "macros/EvaluationCancellation.h"
#include "macros/SnippetStoreLookup.h"
#include "model/SnippetEnums.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class JavaScriptRunner;
class MacroEvaluator;
class SnippetStore;

// The two texts the editor's preview shows for a snippet's content: the
// output of a script's trial run, and the content with its macros expanded
// as a preview (no fill-in values asked, no model requests sent).
//
// Both follow every edit without piling up work. At most one trial run and
// one evaluation are in flight; an edit made meanwhile waits for it, and
// only the newest content runs next. A trial run cannot be stopped before
// the runner's time limit, so runs started per keystroke would hold the
// runner's slots that real expansions wait for. A superseded evaluation is
// cancelled, and a result that no longer belongs to the content shown is
// dropped.
//
// Main thread. The runner and the evaluator must outlive the runs started.
class SnippetPreviewRuns final : public QObject
{
    Q_OBJECT

public:
    struct Collaborators
    {
        JavaScriptRunner &scripts;
        MacroEvaluator &evaluator;
        // Where nested snippets are looked up.
        const SnippetStore &snippets;
    };

    explicit SnippetPreviewRuns(Collaborators collaborators, QObject *parent = nullptr);
    ~SnippetPreviewRuns() override;

    // The snippet as edited now. The trial run follows the content of a
    // script; the evaluation follows the content together with its type, so
    // that a change of type alone never shows another content's expansion.
    void follow(ContentType contentType, const QString &content);

    // "" until a run ends; "[JS Error: …]" for a failed run.
    const QString &scriptOutput() const { return m_scriptOutput; }
    // Kept while the content is not evaluated (a script, an image, nothing).
    const QString &expandedContent() const { return m_expandedContent; }
    bool isScriptRunning() const { return m_scriptInFlight; }
    bool isEvaluating() const { return m_evaluationInFlight; }

    // Whether a script's text looks like an endless loop. Only the text is
    // looked at, with its spaces (U+0020 alone) removed.
    static bool looksLikeRunawayScript(QStringView script);
    // The warning shown for such a script.
    static const QString runawayWarning;

signals:
    void scriptOutputChanged();
    void expandedContentChanged();
    void scriptRunningChanged();
    void evaluatingChanged();

private:
    struct EvaluationKey
    {
        ContentType contentType;
        QString content;

        bool operator==(const EvaluationKey &) const = default;
    };

    void startScriptRun(const QString &script);
    void startEvaluation(const QString &content);
    static QCoro::Task<> runScript(QPointer<SnippetPreviewRuns> self, QString script);
    static QCoro::Task<> evaluate(
        QPointer<SnippetPreviewRuns> self, QString content, EvaluationCancellation cancellation);
    void finishScriptRun(const QString &script, const QString &output);
    void finishEvaluation(const EvaluationKey &key, bool cancelled, const QString &expanded);
    void setScriptOutput(const QString &output);
    void setExpandedContent(const QString &expanded);

    Collaborators m_collaborators;
    SnippetStoreLookup m_lookup;

    // The script the preview shows; none while the snippet is no script.
    std::optional<QString> m_scriptKey;
    bool m_scriptInFlight = false;
    bool m_scriptQueued = false;
    QString m_scriptOutput;

    std::optional<EvaluationKey> m_evaluationKey;
    bool m_evaluationInFlight = false;
    bool m_evaluationQueued = false;
    EvaluationCancellation m_cancellation;
    QString m_expandedContent;
};
