#pragma once

#include "expansion/CopyReason.h"
#include "model/AppSettings.h"
#include "model/Snippet.h"

#include <QString>

#include <optional>

// Where the engine reports a use, failed macros or a field it cannot see to the user: the small
// notice panel. Until that panel is wired in, notices go nowhere.
class ExpansionNotifier
{
public:
    virtual ~ExpansionNotifier() = default;

    // copied: the snippet went to the clipboard instead of the caret, and why.
    virtual void show(const Snippet &snippet, NotificationStyle style, std::optional<CopyReason> copied,
        const std::optional<QString> &errorMessage)
        = 0;
    // Expansion is refused in the application because the field typed into
    // cannot be seen; shown whatever notice style the user chose, as it is
    // said once per application.
    virtual void showUnseenField(const QString &applicationName) = 0;

    static ExpansionNotifier &none();
};
