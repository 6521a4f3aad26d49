#pragma once

#include "platform/SecretStore.h"

#include <QList>
#include <QMap>
#include <QPair>

#include <condition_variable>
#include <functional>
#include <mutex>

// Items in memory. Each operation can be made to fail, and writes can be made
// to keep a different value than the one given, to exercise read-back checks.
// Reads can be held, as a keyring that does not answer holds them, until
// released or abandoned.
class FakeSecretStore final : public SecretStore
{
public:
    ReadResult read(const QString &service, const QString &account) override;
    std::optional<Failure> write(const QString &service, const QString &account, const QByteArray &value) override;
    std::optional<Failure> remove(const QString &service, const QString &account) override;
    // Ends held reads with a failure, and holds no read from now on.
    void abandonCalls() override;
    void watchUnlocks(std::function<void()> mayHaveUnlocked) override;
    // As the desktop unlocking the keyring: every listener hears of it.
    void announceUnlock();
    // Reads asked for so far.
    int readCount() const;

    // A failure that every following call of that operation reports; none
    // restores normal work.
    void setReadFailure(std::optional<Failure> failure);
    void setWriteFailure(std::optional<Failure> failure);
    void setRemoveFailure(std::optional<Failure> failure);
    // When set, writes report success but store these bytes instead.
    void setWriteSubstitute(std::optional<QByteArray> stored);
    // While set, reads wait; clearing it lets them go on as usual.
    void setReadsHeld(bool held);
    // Reads waiting now.
    int heldReads() const;

    int itemCount() const;

private:
    using ItemKey = QPair<QString, QString>;

    mutable std::mutex m_mutex;
    QMap<ItemKey, QByteArray> m_items;
    std::optional<Failure> m_readFailure;
    std::optional<Failure> m_writeFailure;
    std::optional<Failure> m_removeFailure;
    std::optional<QByteArray> m_writeSubstitute;
    std::condition_variable m_released;
    bool m_readsHeld = false;
    bool m_abandoned = false;
    int m_heldReads = 0;
    int m_readCount = 0;
    QList<std::function<void()>> m_unlockListeners;
};
