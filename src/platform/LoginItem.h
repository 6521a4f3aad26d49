#pragma once

#include <QString>

#include <optional>

// Whether the desktop starts the application when the user logs in.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    virtual bool isEnabled() const = 0;
    // A failure is logged as "Failed to update launch at login: …" and its
    // reason returned, so that a caller can show it and keep the real state.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;
};
