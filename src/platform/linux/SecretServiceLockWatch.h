#pragma once

#include <QObject>

#include <functional>

class QDBusMessage;

// Tells when a collection of the session's Secret Service changed, which is
// how the desktop's unlocking of a keyring shows (and its locking, and items
// coming and going: the listener looks for itself). Calls come on the thread
// this object lives on; without a session bus there are none.
class SecretServiceLockWatch final : public QObject
{
    Q_OBJECT

public:
    explicit SecretServiceLockWatch(std::function<void()> changed, QObject *parent = nullptr);

private slots:
    // Any arguments: which collection changed, and how, is asked anew.
    void collectionChanged(const QDBusMessage &signal);

private:
    std::function<void()> m_changed;
};
