#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QSet>

#include <chrono>

// A workspace whose frontmost application the test sets, and which records
// what the program asks of the window manager.
class FakeWorkspace final : public Workspace
{
    Q_OBJECT

public:
    explicit FakeWorkspace(QObject *parent = nullptr);

    // The user switching to another application (or to none).
    void setFrontmost(std::optional<RunningApplication> application)
    {
        setFrontmostApplication(std::move(application));
    }

    // Another program takes (or releases) the keyboard.
    void setKeyboardGrabbed(bool isGrabbed) { Workspace::setKeyboardGrabbed(isGrabbed); }

    // Recorded; the application becomes frontmost, as it would on a desktop,
    // at once or after activationDelay, unless the desktop refuses.
    void activate(const RunningApplication &application) override;
    void keepOnAllDesktops(quint64 window) override { m_windowsOnAllDesktops.append(window); }
    bool isTerminated(const RunningApplication &application) const override
    {
        return terminatedProcesses.contains(application.processId);
    }

    QList<ApplicationListing> runningApplications() override { return running; }
    QList<ApplicationListing> installedApplications() const override { return installed; }

    bool refusesActivation = false;
    std::chrono::milliseconds activationDelay {0};
    QSet<qint64> terminatedProcesses;
    // What the two application lists return.
    QList<ApplicationListing> running;
    QList<ApplicationListing> installed;

    const QList<RunningApplication> &activations() const { return m_activations; }
    const QList<quint64> &windowsOnAllDesktops() const { return m_windowsOnAllDesktops; }

private:
    QList<RunningApplication> m_activations;
    QList<quint64> m_windowsOnAllDesktops;
};
