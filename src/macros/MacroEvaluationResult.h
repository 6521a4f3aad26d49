#pragma once

#include "macros/FillInField.h"
#include "macros/KeystrokeAction.h"
#include "macros/ParsedMacro.h"
#include "macros/PendingAIRequest.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The output of one evaluation. Positions are character offsets (grapheme
// clusters) into expandedContent.
struct MacroEvaluationResult
{
    // Sections, conditions and AI placeholders resolved; no marker left.
    QString expandedContent;
    // Where the caret goes; absent without a usable {{cursor}}.
    std::optional<qsizetype> cursorPosition;
    // One per fill-in macro still without an answer, in order of appearance,
    // nested snippets' fields included.
    QList<FillInField> fillInFields;
    QList<KeystrokeAction> keystrokes;
    QList<ParsedMacro> parsedMacros;
    // Every {{cursor}} met, moved with the text; cursorPosition is chosen from them.
    QList<qsizetype> cursorCandidates;
    QStringList macroErrors;
    // Requests still to run, by placeholder key; nested evaluations hand
    // theirs to the enclosing one.
    QHash<QString, PendingAIRequest> pendingAIRequests;
};
