#pragma once

#include "macros/DateMacroFormatter.h"
#include "macros/EvaluationCancellation.h"
#include "macros/EvaluationContext.h"
#include "macros/MacroEvaluationResult.h"
#include "macros/MacroParser.h"
#include "macros/MacroValueSources.h"
#include "model/AppSettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AIService;

// Turns the content of a text snippet into the text to insert: parses its
// macros, computes each one's text in order, assembles the output with the
// positions of the caret and the simulated keys, collects the fill-in fields
// still to be asked, and, for the outermost evaluation of an expansion,
// resolves optional sections, conditional blocks and AI requests. Nested
// snippets are evaluated by the same operation with a derived context.
//
// Every text that comes from outside the snippet (clipboard, selection,
// fill-in answers, script output, AI answers) enters the output without
// marker characters, so it can never add, end or hide structure.
//
// Main thread only. The evaluator must outlive the evaluations it started.
class MacroEvaluator final
{
public:
    struct Services
    {
        DateEnvironment dates = DateEnvironment::system();
        MacroValueSources::Collaborators values;
        // Required for AI requests that are sent.
        AIService *ai = nullptr;
        // The settings of this moment; AI requests read the provider, the
        // local server's endpoint and the model from them.
        std::function<AppSettings()> settings;
    };

    // The text with its AI placeholders answered, and for each of its
    // characters (plus one past the end) the output length before it.
    struct PlaceholderResolution
    {
        QString text;
        QList<qsizetype> offsets;
    };

    static inline const QString aiSystemPrompt = QStringLiteral(
        "You are a concise text expansion assistant inside Verbatix on Linux. Output only the requested text with no "
        "surrounding commentary, preambles, or markdown code fences unless explicitly asked.");

    explicit MacroEvaluator(Services services);

    // Never fails: a macro's problem shows as a bracketed text in the output
    // or as a message in macroErrors. Without a context the evaluation is an
    // outermost one with no store and a plan of its own. Once cancelled,
    // macros not yet evaluated stay as written and AI requests not yet sent
    // are dropped.
    QCoro::Task<MacroEvaluationResult> evaluate(
        QString content, std::optional<EvaluationContext> context = {}, EvaluationCancellation cancellation = {});

    // The key under which a fill-in answer is found: the macro's name, or
    // for an unnamed macro "__verbatix_unnamed__/" with the nesting path and
    // the kind with the macro's index.
    static QString fillInValueKey(
        const std::optional<QString> &name, QStringView kind, qsizetype index, const QStringList &path);

    // Answers the placeholders in text order, one request at a time; a
    // placeholder without a request, or met after cancellation, becomes empty.
    QCoro::Task<PlaceholderResolution> resolveAIPlaceholders(
        QString text, QHash<QString, PendingAIRequest> requests, EvaluationCancellation cancellation = {});
    // The answer to one request, or the empty text after recording the
    // failure in the plan's errors and the log.
    QCoro::Task<QString> runAIRequest(PendingAIRequest request);

private:
    struct Evaluation;

    QCoro::Task<QString> replacement(Evaluation &evaluation, qsizetype index);
    QString fillInReplacement(
        Evaluation &evaluation, qsizetype index, QStringView kind, const std::optional<QString> &name);
    QCoro::Task<QString> nestedSnippet(Evaluation &evaluation, qsizetype index, const QString &abbreviation);
    QString aiReplacement(Evaluation &evaluation, qsizetype index, const Macro::Ai &macro);
    void assemble(Evaluation &evaluation);
    QCoro::Task<> resolve(Evaluation &evaluation);

    MacroParser m_parser;
    Services m_services;
    DateMacroFormatter m_dates;
    MacroValueSources m_values;
};
