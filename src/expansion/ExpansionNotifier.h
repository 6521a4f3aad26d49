#pragma once

#include "model/AppSettings.h"
#include "model/Snippet.h"

#include <QString>

#include <optional>

// Where the engine reports a use or failed macros to the user: the small
// notice panel. Until that panel is wired in, notices go nowhere.
class ExpansionNotifier
{
public:
    virtual ~ExpansionNotifier() = default;

    // copiedMode: the snippet went to the clipboard instead of the caret.
    virtual void show(
        const Snippet &snippet, NotificationStyle style, bool copiedMode, const std::optional<QString> &errorMessage)
        = 0;

    static ExpansionNotifier &none();
};
