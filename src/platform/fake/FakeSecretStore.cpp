#include "platform/fake/FakeSecretStore.h"

SecretStore::ReadResult FakeSecretStore::read(const QString &service, const QString &account)
{
    std::unique_lock guard(m_mutex);
    ++m_readCount;
    if (m_readsHeld && !m_abandoned) {
        ++m_heldReads;
        m_released.wait(guard, [this] { return !m_readsHeld || m_abandoned; });
        --m_heldReads;
    }
    if (m_abandoned)
        return Failure {0, QStringLiteral("abandoned")};
    if (m_readFailure)
        return *m_readFailure;
    const auto found = m_items.constFind({service, account});
    if (found == m_items.constEnd())
        return NotFound {};
    return *found;
}

std::optional<SecretStore::Failure> FakeSecretStore::write(
    const QString &service, const QString &account, const QByteArray &value)
{
    const std::lock_guard guard(m_mutex);
    if (m_writeFailure)
        return m_writeFailure;
    m_items.insert({service, account}, m_writeSubstitute.value_or(value));
    return std::nullopt;
}

std::optional<SecretStore::Failure> FakeSecretStore::remove(const QString &service, const QString &account)
{
    const std::lock_guard guard(m_mutex);
    if (m_removeFailure)
        return m_removeFailure;
    m_items.remove({service, account});
    return std::nullopt;
}

void FakeSecretStore::setReadFailure(std::optional<Failure> failure)
{
    const std::lock_guard guard(m_mutex);
    m_readFailure = std::move(failure);
}

void FakeSecretStore::setWriteFailure(std::optional<Failure> failure)
{
    const std::lock_guard guard(m_mutex);
    m_writeFailure = std::move(failure);
}

void FakeSecretStore::setRemoveFailure(std::optional<Failure> failure)
{
    const std::lock_guard guard(m_mutex);
    m_removeFailure = std::move(failure);
}

void FakeSecretStore::setWriteSubstitute(std::optional<QByteArray> stored)
{
    const std::lock_guard guard(m_mutex);
    m_writeSubstitute = std::move(stored);
}

int FakeSecretStore::itemCount() const
{
    const std::lock_guard guard(m_mutex);
    return int(m_items.size());
}

void FakeSecretStore::abandonCalls()
{
    const std::lock_guard guard(m_mutex);
    m_abandoned = true;
    m_released.notify_all();
}

void FakeSecretStore::setReadsHeld(bool held)
{
    const std::lock_guard guard(m_mutex);
    m_readsHeld = held;
    m_released.notify_all();
}

void FakeSecretStore::watchUnlocks(std::function<void()> mayHaveUnlocked)
{
    m_unlockListeners.append(std::move(mayHaveUnlocked));
}

void FakeSecretStore::announceUnlock()
{
    for (const auto &listener : std::as_const(m_unlockListeners))
        listener();
}

int FakeSecretStore::readCount() const
{
    const std::lock_guard guard(m_mutex);
    return m_readCount;
}

int FakeSecretStore::heldReads() const
{
    const std::lock_guard guard(m_mutex);
    return m_heldReads;
}
