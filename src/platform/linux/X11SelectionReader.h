#pragma once

#include "platform/Pasteboard.h"

#include <chrono>
#include <memory>
#include <optional>

// Reads what another program offers on a selection, on a connection of its
// own, within a time limit for the whole read: an owner that stops
// answering (a stopped process, a hung application) costs the limit, never
// more. Each form comes back under the name Qt gives it, so that it can be
// offered again as it was.
//
// Used from one thread at a time.
class X11SelectionReader final
{
public:
    // None when $DISPLAY's server cannot be reached.
    static std::unique_ptr<X11SelectionReader> create();
    ~X11SelectionReader();

    // The forms `choose` picks from those the owner offers, with their
    // bytes; empty when nobody owns the selection. None when the owner did
    // not answer every request within the limit, or the display went away.
    std::optional<PasteboardContent> read(
        Pasteboard::Selection selection, std::chrono::milliseconds limit, const Pasteboard::FormChoice &choose);

private:
    struct Private;
    explicit X11SelectionReader(std::unique_ptr<Private> d);

    std::unique_ptr<Private> d;
};
