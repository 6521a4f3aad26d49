#pragma once

// Whether the desktop starts the application when the user logs in.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    virtual bool isEnabled() const = 0;
    // A failure is logged as "Failed to update launch at login: …" and goes
    // no further; the next start tries again.
    virtual void setEnabled(bool enabled) = 0;
};
