#pragma once

#include "macros/EvaluationCancellation.h"
#include "macros/EvaluationContext.h"
#include "macros/MacroEvaluationResult.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>

// The state of one evaluation call, private to MacroEvaluator.
struct MacroEvaluator::Evaluation
{
    EvaluationContext context;
    EvaluationCancellation cancellation;
    // The content without marker characters, and where each of its
    // characters starts (plus its end), for the macros' ranges.
    QString content;
    QList<qsizetype> characterStarts;
    QList<ParsedMacro> macros;
    // One per evaluated macro, in macro order; shorter when cancelled.
    QStringList replacements;
    QList<FillInField> fields;
    QHash<QString, PendingAIRequest> pendingAIRequests;
    // The results of nested snippets by the index of their macro.
    std::map<qsizetype, MacroEvaluationResult> nestedResults;
    bool hasFillIn = false;

    QString output;
    QList<qsizetype> cursorCandidates;
    QList<KeystrokeAction> keystrokes;

    MacroEvaluationPlan &plan() const { return *context.evaluationPlan; }
};

// The fill-in answers as the prompt-variable lookup takes them.
inline QMap<QString, QString> promptVariables(const EvaluationContext &context)
{
    QMap<QString, QString> variables;
    if (context.fillInValues) {
        for (auto entry = context.fillInValues->cbegin(); entry != context.fillInValues->cend(); ++entry)
            variables.insert(entry.key(), entry.value());
    }
    return variables;
}
