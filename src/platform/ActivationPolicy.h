#pragma once

#include <functional>

// How the program presents itself to the desktop: as a regular application
// (a window of its own in front) or as an accessory that lives in the tray.
// Linux desktops have no Dock: the launcher entry stands for the Dock icon,
// so the back end records the policy, and activating brings the main window
// forward. Main thread only.
class ActivationPolicy
{
public:
    enum class Policy { Regular, Accessory };

    virtual ~ActivationPolicy() = default;

    virtual Policy policy() const = 0;
    virtual void setPolicy(Policy policy) = 0;
    // Brings the program to the front, even over the active application.
    virtual void activateIgnoringOtherApps() = 0;

    // How the shell brings its main window forward; back ends that cannot
    // raise the program themselves call it.
    void setMainWindowActivator(std::function<void()> activator) { m_activateMainWindow = std::move(activator); }

protected:
    void activateMainWindow()
    {
        if (m_activateMainWindow)
            m_activateMainWindow();
    }

private:
    std::function<void()> m_activateMainWindow;
};
