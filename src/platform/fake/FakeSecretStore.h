#pragma once

#include "platform/SecretStore.h"

#include <QMap>
#include <QPair>

#include <mutex>

// Items in memory. Each operation can be made to fail, and writes can be made
// to keep a different value than the one given, to exercise read-back checks.
class FakeSecretStore final : public SecretStore
{
public:
    ReadResult read(const QString &service, const QString &account) override;
    std::optional<Failure> write(const QString &service, const QString &account, const QByteArray &value) override;
    std::optional<Failure> remove(const QString &service, const QString &account) override;

    // A failure that every following call of that operation reports; none
    // restores normal work.
    void setReadFailure(std::optional<Failure> failure);
    void setWriteFailure(std::optional<Failure> failure);
    void setRemoveFailure(std::optional<Failure> failure);
    // When set, writes report success but store these bytes instead.
    void setWriteSubstitute(std::optional<QByteArray> stored);

    int itemCount() const;

private:
    using ItemKey = QPair<QString, QString>;

    mutable std::mutex m_mutex;
    QMap<ItemKey, QByteArray> m_items;
    std::optional<Failure> m_readFailure;
    std::optional<Failure> m_writeFailure;
    std::optional<Failure> m_removeFailure;
    std::optional<QByteArray> m_writeSubstitute;
};
