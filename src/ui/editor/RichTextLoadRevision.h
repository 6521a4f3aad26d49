#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

// The inputs of one load of a rich-text snippet into the editor: a load whose
// inputs changed while it ran is stale.
struct RichTextLoadRevision
{
    QUuid snippetID;
    QString content;
    std::optional<QByteArray> richTextData;

    friend bool operator==(const RichTextLoadRevision &, const RichTextLoadRevision &) = default;
};
