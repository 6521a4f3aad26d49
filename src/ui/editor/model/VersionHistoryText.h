#pragma once

#include "model/Snippet.h"
#include "model/SnippetVersion.h"

#include <QDateTime>
#include <QString>

// The texts the version history shows for a version, worked out without
// widgets.
namespace VersionHistoryText {

// Whether the version's content is another text than the snippet's (texts
// that differ only in their Unicode composition are the same).
bool contentDiffers(const SnippetVersion &version, const Snippet &current);

// The version's own note, else what it changed against the current snippet.
QString changeLine(const SnippetVersion &version, const Snippet &current);

// The first 50 characters of the content, then "..." when there is more.
QString contentPreview(const QString &content);

// The moment a version was saved, with a medium date and a short time in
// the user's locale.
QString savedText(const QDateTime &savedAt);

// "Version from 3 hr. ago, content changed" (the last part only when so).
QString rowAccessibleName(const QString &relativeAge, bool contentChanged);

} // namespace VersionHistoryText
