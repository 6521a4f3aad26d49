#pragma once

#include "base/BootTimeTimer.h"

#include <QObject>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

// The undo notice of one main window: at most one toast, which hides itself
// after a while (of the user's time: a suspend counts) unless the user undoes
// or dismisses it first. A new toast
// replaces the current one, whose undo can then no longer run. Main thread.
class UndoToastManager final : public QObject
{
    Q_OBJECT

public:
    struct Toast
    {
        QUuid id;
        QString message;
        std::function<void()> undoAction;
    };

    static constexpr std::chrono::milliseconds defaultLifetime {5000};

    explicit UndoToastManager(std::chrono::milliseconds lifetime = defaultLifetime, QObject *parent = nullptr);

    const std::optional<Toast> &currentToast() const { return m_currentToast; }

    void show(const QString &message, std::function<void()> undoAction);
    // Runs the current toast's undo action (the toast is still current while
    // it runs), then removes the toast.
    void undo();
    void dismiss();

signals:
    void currentToastChanged();

private:
    void setToast(std::optional<Toast> toast);

    std::optional<Toast> m_currentToast;
    std::chrono::milliseconds m_lifetime;
    BootTimeTimer m_dismissTimer;
};
