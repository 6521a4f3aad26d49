#pragma once

#include "transfer/ImportError.h"
#include "transfer/ImportLimits.h"
#include "transfer/ImportModel.h"

#include <QtGlobal>

// Counts what one import creates, so that no file, however often it reuses
// a text, and no set of files read together makes more than the limits: the
// characters of snippet content, checked before each text is copied into
// the result, and the snippets of many files, each at least one value.
class ContentBudget
{
public:
    qint64 remaining() const { return ImportLimits::maxContentCharacters - m_used; }

    // Takes `characters` more; throws the size refusal when they do not fit.
    void charge(qint64 characters)
    {
        if (characters > remaining())
            throw ImportError::tooManyCharacters();
        m_used += characters;
    }

    // Takes the snippets one more file of the import gave; throws a size
    // refusal when they do not fit.
    void charge(const QList<ImportedSnippet> &snippets)
    {
        m_snippets += snippets.size();
        if (m_snippets > ImportLimits::maxNodes)
            throw ImportError::tooManyValues();
        for (const ImportedSnippet &snippet : snippets)
            charge(snippet.content.size());
    }

private:
    qint64 m_used = 0;
    qint64 m_snippets = 0;
};
