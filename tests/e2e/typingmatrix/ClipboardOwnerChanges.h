#pragma once

// Xlib's display, without Xlib's macros in every file that counts.
struct _XDisplay;

// Counts the times the clipboard gets an owner on the tests' display, as a
// clipboard manager sees them (XFixes selection notices on a connection of
// its own): every write of any program, ours and a restore included, is
// one, whether or not the owner or the content differs from before.
class ClipboardOwnerChanges
{
public:
    // Watches from now on.
    ClipboardOwnerChanges();
    ~ClipboardOwnerChanges();
    ClipboardOwnerChanges(const ClipboardOwnerChanges &) = delete;
    ClipboardOwnerChanges &operator=(const ClipboardOwnerChanges &) = delete;

    // Whether the display watches for it.
    bool isWatching() const { return m_eventBase >= 0; }
    // The changes the display has told of so far.
    int count();

private:
    _XDisplay *m_display;
    int m_eventBase = -1;
    int m_count = 0;
};
