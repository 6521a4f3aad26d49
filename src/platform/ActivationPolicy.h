#pragma once

// How the program presents itself to the desktop: as a regular application
// (a window of its own in front) or as an accessory that lives in the tray.
// Linux desktops have no Dock: the launcher entry stands for the Dock icon,
// so the back end only records the policy. Main thread only.
class ActivationPolicy
{
public:
    enum class Policy { Regular, Accessory };

    virtual ~ActivationPolicy() = default;

    virtual Policy policy() const = 0;
    virtual void setPolicy(Policy policy) = 0;
    // Brings the program to the front, even over the active application.
    virtual void activateIgnoringOtherApps() = 0;
};
