#pragma once

#include "model/SnippetEnums.h"

#include <QString>
#include <QUuid>

#include <optional>

// What the Quick Create panel opens with: a proposal the user still has to
// save. A prefill from a link (isExternal) never replaces a proposal already
// on screen.
struct QuickCreatePrefill
{
    QString abbreviation {};
    QString label {};
    QString content {};
    std::optional<QUuid> groupId {};
    ContentType contentType = ContentType::PlainText;
    bool isExternal = false;

    // The content types the panel can edit.
    static bool supports(ContentType type)
    {
        return type == ContentType::PlainText || type == ContentType::Markdown || type == ContentType::Code;
    }

    bool operator==(const QuickCreatePrefill &) const = default;
};
