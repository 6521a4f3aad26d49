#pragma once

#include "model/Snippet.h"
#include "model/SnippetGroup.h"
#include "platform/CloudRecord.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The records of the sync, type "Snippet" and type "SnippetGroup", named by
// the id's upper-case text. Every machine writes and reads exactly these
// fields; encoding removes the field of every absent optional, so a record
// reused from the server loses what the item no longer has.
namespace SyncRecordMapping {

inline const QString snippetRecordType = QStringLiteral("Snippet");
inline const QString groupRecordType = QStringLiteral("SnippetGroup");
inline const QString imageAssetField = QStringLiteral("imageAsset");
inline const QString losingEditField = QStringLiteral("losingEdit");

// `imageAssetPath` is the staged image file, if any. `imageFileExists` tells
// whether the snippet's image file is present; asked only for an image
// snippet without bytes of its own.
void encodeSnippet(const Snippet &snippet, CloudRecord &record, const std::optional<QString> &imageAssetPath,
    const std::function<bool()> &imageFileExists);
void encodeGroup(const SnippetGroup &group, CloudRecord &record);

// None when a required string is missing or the name is not a UUID; every
// other unusable value falls back to its default. `now` stands for missing
// dates.
std::optional<Snippet> decodeSnippet(
    const CloudRecord &record, const std::optional<QByteArray> &imageData, const QDateTime &now);
std::optional<SnippetGroup> decodeGroup(const CloudRecord &record, const QDateTime &now);

// The edit that lost when a machine settled two machines' edits of the
// snippet into this version, so that every machine keeps it in the version
// history; without its image. Any other save of the snippet removes it.
void setLosingEdit(CloudRecord &record, const Snippet &losing);
// None when the record carries no readable losing edit.
std::optional<Snippet> losingEdit(const CloudRecord &record, const QDateTime &now);

// The form of "contentType" that older readers understand: markdown and code
// are written as plain text ("contentTypeV2" holds the real one).
QString legacyContentType(ContentType type);

} // namespace SyncRecordMapping
