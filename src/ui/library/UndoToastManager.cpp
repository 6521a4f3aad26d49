#include "ui/library/UndoToastManager.h"

UndoToastManager::UndoToastManager(std::chrono::milliseconds lifetime, QObject *parent)
    : QObject(parent)
    , m_lifetime(lifetime)
{
    connect(&m_dismissTimer, &BootTimeTimer::timeout, this, [this] { setToast(std::nullopt); });
}

void UndoToastManager::show(const QString &message, std::function<void()> undoAction)
{
    m_dismissTimer.stop();
    setToast(Toast {QUuid::createUuid(), message, std::move(undoAction)});
    m_dismissTimer.start(m_lifetime);
}

void UndoToastManager::undo()
{
    m_dismissTimer.stop();
    if (m_currentToast && m_currentToast->undoAction) {
        // A copy: the action may show a new toast of its own.
        const auto action = m_currentToast->undoAction;
        action();
    }
    setToast(std::nullopt);
}

void UndoToastManager::dismiss()
{
    m_dismissTimer.stop();
    setToast(std::nullopt);
}

void UndoToastManager::setToast(std::optional<Toast> toast)
{
    if (!toast && !m_currentToast)
        return;
    m_currentToast = std::move(toast);
    emit currentToastChanged();
}
