#pragma once

#include "transfer/ImportModel.h"

#include <QStringList>

// An import outcome as lines that a test compares whole: groups with their
// parents, every snippet (abbreviation | label | content | enabled, and
// "| regex" for a regular-expression abbreviation), the messages, or the
// refusal.
inline QStringList outcomeLines(const ImportOutcome &outcome)
{
    if (const auto *error = std::get_if<ImportError>(&outcome))
        return {QStringLiteral("refused: ") + error->description()};
    const auto &result = std::get<ImportResult>(outcome);
    QStringList lines;
    const auto snippetLine = [](const ImportedSnippet &snippet) {
        return QStringLiteral("  %1 | %2 | %3 | %4")
                   .arg(snippet.abbreviation, snippet.label.value_or(QStringLiteral("(none)")), snippet.content,
                       snippet.isEnabled ? QStringLiteral("on") : QStringLiteral("off"))
            + (snippet.matchType == AbbreviationMatchType::Regex ? QStringLiteral(" | regex") : QString());
    };
    for (const auto &group : result.groups) {
        lines.append(QStringLiteral("group ") + group.name
            + (group.parentName ? QStringLiteral(" in ") + *group.parentName : QString()));
        for (const auto &snippet : group.snippets)
            lines.append(snippetLine(snippet));
    }
    if (!result.ungroupedSnippets.isEmpty())
        lines.append(QStringLiteral("ungrouped"));
    for (const auto &snippet : result.ungroupedSnippets)
        lines.append(snippetLine(snippet));
    for (const auto &error : result.errors)
        lines.append(QStringLiteral("error: ") + error);
    for (const auto &warning : result.warnings)
        lines.append(QStringLiteral("warning: ") + warning);
    if (result.importSource)
        lines.append(
            QStringLiteral("source: ") + rawValue(result.importSource->type) + u' ' + result.importSource->fileName);
    return lines;
}
