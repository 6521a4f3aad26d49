#pragma once

#include "platform/ActivationPolicy.h"

// There is no Dock on Linux desktops: the policy is only recorded, and the
// tray icon and the launcher entry stand for the Dock icon.
class LinuxActivationPolicy final : public ActivationPolicy
{
public:
    Policy policy() const override { return m_policy; }
    void setPolicy(Policy policy) override { m_policy = policy; }
    // The program turns regular only when one of its windows comes forward
    // (the main window, Preferences, a dialog) or the Dock setting changes
    // in Preferences: a window of its own is in front already, and opening
    // another (the main window) would cover it.
    void activateIgnoringOtherApps() override { }

private:
    // The program starts without a window of its own in front.
    Policy m_policy = Policy::Accessory;
};
