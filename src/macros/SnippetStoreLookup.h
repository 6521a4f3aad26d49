#pragma once

#include "macros/SnippetLookup.h"
#include "storage/SnippetStore.h"

// The snippet store answering the evaluator's look-ups of nested snippets;
// what the application puts into EvaluationContext::snippetStore.
class SnippetStoreLookup final : public SnippetLookup
{
public:
    explicit SnippetStoreLookup(const SnippetStore &store)
        : m_store(store)
    { }

    std::optional<Snippet> enabledSnippet(const QString &abbreviation) const override
    {
        return m_store.enabledSnippet(abbreviation);
    }

private:
    const SnippetStore &m_store;
};
