#pragma once

#include <QObject>
#include <QString>

#include <optional>

// A running application as the workspace reports it.
struct RunningApplication
{
    // The XDG desktop-entry id ("org.gnome.TextEditor"), which stands for the
    // application's bundle identifier everywhere; the window class when the
    // window names no desktop entry.
    QString bundleId;
    // The window class, a short name for the application ("Firefox").
    QString name;
    // 0 when the window does not tell.
    qint64 processId = 0;
    // A terminal emulator, where Ctrl+V types a control character instead of
    // pasting.
    bool isTerminalEmulator = false;

    friend bool operator==(const RunningApplication &, const RunningApplication &) = default;
};

// The frontmost application and its changes.
class Workspace : public QObject
{
    Q_OBJECT

public:
    ~Workspace() override;

    // None while no window is active or the active window names no application.
    const std::optional<RunningApplication> &frontmostApplication() const { return m_frontmost; }

signals:
    void frontmostApplicationChanged();

protected:
    explicit Workspace(QObject *parent = nullptr);

    // Stores the application and signals when it differs from the last one.
    void setFrontmostApplication(std::optional<RunningApplication> application);

private:
    std::optional<RunningApplication> m_frontmost;
};
