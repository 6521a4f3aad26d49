#pragma once

#include "clipboard/ClipboardHistoryItem.h"

#include <QDateTime>
#include <QString>

// The texts a clipboard history row shows for its item.
namespace ClipboardHistoryRowText {

// One line: trimmed, line feeds as spaces, each pair of spaces as one (in one
// pass: four become two), and past 50 characters cut to 50 and "...".
QString previewText(const QString &content);
// "5 min. ago".
QString age(const ClipboardHistoryItem &item, const QDateTime &now);
// The length of the whole content in characters: "12 chars".
QString length(const ClipboardHistoryItem &item);
// What assistive technologies read: the preview, the age, and the source.
QString accessibleLabel(const ClipboardHistoryItem &item, const QDateTime &now);
// Several lines or one.
bool isMultiline(const ClipboardHistoryItem &item);

} // namespace ClipboardHistoryRowText
