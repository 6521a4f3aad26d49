#pragma once

#include "expansion/CopyReason.h"
#include "model/Snippet.h"
#include "platform/PasteChord.h"

#include <QString>

#include <optional>

// What the notice after an expansion, a copy or failed macros says, as plain
// texts: an error beats a copy, a copy beats an expansion. A field that
// cannot be seen is told as an error.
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

    // A copy says why, unless the user chose it, and names the chord that
    // pastes it where the user is.
    static ExpansionNotificationContent of(const Snippet &snippet, std::optional<CopyReason> copied,
        const std::optional<QString> &errorMessage, const PasteChord &pasteChord);
    // Expansion is refused there: the field typed into cannot be seen.
    static ExpansionNotificationContent unseenField(const QString &applicationName);

    // The content on one line, trimmed, cut to 30 characters followed by "...".
    static QString previewOf(const QString &content);
};
