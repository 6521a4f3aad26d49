#pragma once

#include "platform/ActivationPolicy.h"

// There is no Dock on Linux desktops: the policy is only recorded, and the
// tray icon and the launcher entry stand for the Dock icon. Activating
// brings the main window forward.
class LinuxActivationPolicy final : public ActivationPolicy
{
public:
    Policy policy() const override { return m_policy; }
    void setPolicy(Policy policy) override { m_policy = policy; }
    void activateIgnoringOtherApps() override { activateMainWindow(); }

private:
    // The program starts without a window of its own in front.
    Policy m_policy = Policy::Accessory;
};
