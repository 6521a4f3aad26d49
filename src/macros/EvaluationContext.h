#pragma once

#include "macros/MacroEvaluationPlan.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class SnippetLookup;

// The inputs of one evaluation. A value: it is copied for each nested snippet
// and each pass, while every copy keeps pointing at the same plan.
struct EvaluationContext
{
    // Where {{snippet:...}} abbreviations are looked up; without a store nested
    // snippets cannot be resolved. Not owned: the application's store outlives
    // every evaluation.
    const SnippetLookup *snippetStore = nullptr;
    // 0 for the snippet being expanded, one more per {{snippet:...}} level.
    int nestingDepth = 0;
    // Abbreviations of the enclosing snippets, to refuse circular references.
    QSet<QString> visitedAbbreviations;
    // Texts captured before evaluation; when absent they are read when a macro
    // first needs them.
    std::optional<QString> capturedClipboard;
    std::optional<QString> capturedSelectedText;
    // Absent in the first pass, which collects the fill-in fields; the answers
    // by value key in the second pass.
    std::optional<QHash<QString, QString>> fillInValues;
    // One component per nested snippet level; keys of unnamed fields, cached
    // renderings and AI placeholders are built from it.
    QStringList fillInPath;
    std::shared_ptr<MacroEvaluationPlan> evaluationPlan = std::make_shared<MacroEvaluationPlan>();
    // The result is only looked at, never inserted: AI macros show their preview.
    bool isPreviewOnly = false;
    // An enclosing snippet has fill-in macros, so answers are still to come.
    bool hasAncestorFillInMacros = false;
};
