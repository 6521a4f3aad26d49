#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Text steps of an expansion that need no services.
namespace ExpansionText {

// Replaces "$0" by the whole matched text and "$1"… by the capture groups; a
// "$" that does not start a group number in range stays as written.
QString substituteCaptureGroups(const QString &content, const QString &wholeMatch, const QStringList &groups);

// Cuts the text at the given character positions (grapheme clusters), sorted;
// there is always one more segment than there are positions. Negative
// positions count as 0; positions past the end give empty segments.
QStringList splitAtOffsets(const QString &text, QList<qsizetype> positions);

// The notice for failed macros: repeated texts count once; empty when there
// is nothing to report.
QString macroFailureMessage(const QStringList &errors);

} // namespace ExpansionText
