#pragma once

#include "model/Snippet.h"

#include <QString>

#include <optional>

// What the notice after an expansion, a copy or failed macros says, as plain
// texts: an error beats a copy, a copy beats an expansion.
struct ExpansionNotificationContent
{
    enum class State { Expanded, Copied, Error };

    State state = State::Expanded;
    QString title;
    // The one line of the subtle look.
    QString subtleText;
    // The popup's second line; for an expansion the abbreviation and the
    // content preview stand there instead.
    QString secondLine;
    QString abbreviation;
    QString preview;
    QString accessibleText;

    static ExpansionNotificationContent of(
        const Snippet &snippet, bool copiedMode, const std::optional<QString> &errorMessage);

    // The content on one line, trimmed, cut to 30 characters followed by "...".
    static QString previewOf(const QString &content);
};
