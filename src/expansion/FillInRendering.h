#pragma once

#include "macros/EvaluationContext.h"
#include "macros/ParsedMacro.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The answers of the fill-in panel as the texts it builds read them.
struct FillInAnswers
{
    // What fill-ins, conditions and prompts find: the captured clipboard
    // ("clipboard") and selection ("selected", "selection"), then every
    // field's value under its value key and under its name, later entries
    // winning.
    QHash<QString, QString> values;
    // Each checkbox's value key: whether its section shows.
    QHash<QString, bool> checkboxes;
};

// The two texts the fill-in panel builds from a snippet's text, its macros
// (as the evaluator parsed that text: ranges in characters, no overlaps) and
// the current answers. Never fail; a macro whose range lies outside the text
// or overlaps an earlier one is left out.
namespace FillInRendering {

// What the expansion will look like: fill-ins show their answers, other
// macros the values the first evaluation rendered (their macro text without
// a context or a rendered value), nested snippets their own content, and
// optional sections and conditions are decided by the answers.
QString preview(const QString &content, const QList<ParsedMacro> &macros,
    const std::optional<EvaluationContext> &context, const FillInAnswers &answers);

// The snippet's text with only the fill-ins answered and the sections and
// conditions decided; every other macro stays as written.
QString finalText(const QString &content, const QList<ParsedMacro> &macros, const FillInAnswers &answers);

} // namespace FillInRendering
