#pragma once

#include "platform/ActivationPolicy.h"

#include <functional>

// There is no Dock on Linux desktops: the policy is only recorded, and the
// tray icon and the launcher entry stand for the Dock icon. Activating
// brings the first main window forward through `activateMainWindow`.
class LinuxActivationPolicy final : public ActivationPolicy
{
public:
    explicit LinuxActivationPolicy(std::function<void()> activateMainWindow);

    Policy policy() const override { return m_policy; }
    void setPolicy(Policy policy) override { m_policy = policy; }
    void activateIgnoringOtherApps() override;

private:
    std::function<void()> m_activateMainWindow;
    // The program starts without a window of its own in front.
    Policy m_policy = Policy::Accessory;
};
