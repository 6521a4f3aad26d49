#pragma once

#include <QString>

#include <optional>

// Keeps the engine's own clipboard writes out of the clipboard history: every
// insertion suspends recording before it writes and resumes afterwards with
// the text the next poll is to ignore. Calls are balanced on every road.
class ClipboardHistoryPause
{
public:
    virtual ~ClipboardHistoryPause() = default;

    virtual void suspendRecording() = 0;
    virtual void resumeRecording(const std::optional<QString> &suppressing) = 0;

    // A pause that does nothing, until the clipboard history is wired in.
    static ClipboardHistoryPause &none();
};
