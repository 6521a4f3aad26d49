#pragma once

#include "clipboard/ClipboardHistoryItem.h"

#include <QDateTime>
#include <QFuture>
#include <QStringList>

#include <optional>

class Pasteboard;
class Workspace;

// Turns what the clipboard holds now into a history item, or refuses. The
// refusals keep secrets out of the history: no text, an empty text, or any
// of the marker formats below, which password managers and other programs
// put beside text that is concealed, transient or generated.
namespace ClipboardCapture {

// The marker formats, in the order they are tested. A marker listed among
// the owner's formats refuses the copy without its bytes being fetched.
const QStringList &skippedFormats();

// Asks the owner for its formats first, and fetches the text only when a
// plain-text format is offered and no marker is, off the main thread: an
// owner that does not answer (a stopped process) gives nothing and keeps
// nobody waiting. The item gets a new id, the given time and the
// application frontmost now as its source. Called on the main thread; the
// future finishes on another.
QFuture<std::optional<ClipboardHistoryItem>> fromGeneralPasteboard(
    Pasteboard &pasteboard, const Workspace &workspace, const QDateTime &now);

} // namespace ClipboardCapture
