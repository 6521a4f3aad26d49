#pragma once

#include "transfer/ImportError.h"
#include "transfer/ImportLimits.h"

#include <QtGlobal>

// Counts the characters of snippet content one import creates, so that no
// file, however often it reuses a text, makes more than the limit. Checked
// before each text is copied into the result.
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

private:
    qint64 m_used = 0;
};
