#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// What all evaluations of one expansion share: the nested evaluations and both
// passes (before and after the fill-in answers) hold the same plan object, so
// a value rendered once, or an AI answer fetched once, is reused. Lives on the
// main thread only and needs no lock. Shared by reference, never copied.
struct MacroEvaluationPlan
{
    MacroEvaluationPlan() = default;
    MacroEvaluationPlan(const MacroEvaluationPlan &) = delete;
    MacroEvaluationPlan &operator=(const MacroEvaluationPlan &) = delete;

    // Rendered macro texts by their path key ("snippet1:;addr/macro3:{{uuid}}").
    QHash<QString, QString> replacements;
    // Generated AI texts by provider, model and prompt, joined by U+001F.
    QHash<QString, QString> aiResults;
    // Failure texts of the expansion, in the order they happened.
    QStringList errors;
    // Characters produced by nested snippets so far, in both passes. Past the
    // limit further nested snippets are refused: a snippet that nests a large
    // one thousands of times would otherwise exhaust memory.
    qsizetype nestedOutputCharacters = 0;
    static constexpr qsizetype nestedOutputLimit = 1024 * 1024;
};
