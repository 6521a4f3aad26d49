#pragma once

#include "platform/Workspace.h"

#include <QList>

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

    // Recorded; the application becomes frontmost, as it would on a desktop.
    void activate(const RunningApplication &application) override;
    void keepOnAllDesktops(quint64 window) override { m_windowsOnAllDesktops.append(window); }

    const QList<RunningApplication> &activations() const { return m_activations; }
    const QList<quint64> &windowsOnAllDesktops() const { return m_windowsOnAllDesktops; }

private:
    QList<RunningApplication> m_activations;
    QList<quint64> m_windowsOnAllDesktops;
};
