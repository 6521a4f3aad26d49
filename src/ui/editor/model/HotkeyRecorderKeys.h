#pragma once

#include "model/SnippetHotkey.h"
#include "platform/KeyEvent.h"

#include <optional>

// What the snippet shortcut recorder does with one key press while it
// records: a plain function of the key, tested without a keyboard.
namespace HotkeyRecorderKeys {

struct Decision
{
    // The key to let through to the focused control; none swallows it.
    std::optional<KeyEvent> passOn;
    // The shortcut to store; none leaves the stored one as it was.
    std::optional<SnippetHotkey> recorded;
    bool endsRecording = false;
};

// A key held with Super, Ctrl or Alt becomes the shortcut (only the four
// modifier bits kept, so Caps Lock does not stick to it). Escape alone ends
// the recording unchanged. Any other key, shifted ones included, passes on
// and recording goes on, and so do a modifier pressed alone and a key
// without a key code.
Decision decide(const KeyEvent &event);

} // namespace HotkeyRecorderKeys
