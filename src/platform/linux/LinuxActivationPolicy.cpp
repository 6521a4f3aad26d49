#include "platform/linux/LinuxActivationPolicy.h"

LinuxActivationPolicy::LinuxActivationPolicy(std::function<void()> activateMainWindow)
    : m_activateMainWindow(std::move(activateMainWindow))
{ }

void LinuxActivationPolicy::activateIgnoringOtherApps()
{
    if (m_activateMainWindow)
        m_activateMainWindow();
}
