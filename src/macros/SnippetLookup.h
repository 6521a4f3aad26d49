#pragma once

#include "model/Snippet.h"

#include <QString>

#include <optional>

// Where the evaluator finds the snippets that {{snippet:...}} macros include:
// the one question it asks of the library. The application answers it with
// the snippet store; tests with a plain table.
class SnippetLookup
{
public:
    virtual ~SnippetLookup() = default;

    // The first live, enabled snippet whose abbreviation is exactly this
    // text (letter case counts), whether or not its groups are enabled; none
    // when there is no such snippet.
    virtual std::optional<Snippet> enabledSnippet(const QString &abbreviation) const = 0;
};
