#pragma once

#include "platform/SecretStore.h"

#include <chrono>
#include <memory>
#include <vector>

class SecretServiceLockWatch;

// Items of the Secret Service (GNOME Keyring, KWallet's service, KeePassXC)
// in the default collection, which never leaves this machine. Values are
// stored as binary secrets under the schema
// "com.corvenhale.Verbatix.GenericPassword"; an item is found by its
// "service" and "account" attributes whatever schema stored it, so one made
// with `secret-tool store` is found too.
//
// Nothing here asks the user anything: a locked collection is a Failure
// marked locked (the item may well exist behind the lock), and nothing is
// stored into a locked collection. Every call ends within the time limit,
// and abandonCalls() ends the calls of every instance at once.
class LibsecretSecretStore final : public SecretStore
{
public:
    // Made on the main thread, where unlocks are reported.
    explicit LibsecretSecretStore(std::chrono::milliseconds callLimit = std::chrono::seconds(5));
    ~LibsecretSecretStore() override;

    ReadResult read(const QString &service, const QString &account) override;
    std::optional<Failure> write(const QString &service, const QString &account, const QByteArray &value) override;
    std::optional<Failure> remove(const QString &service, const QString &account) override;
    void abandonCalls() override;
    // From the Secret Service's CollectionChanged signal.
    void watchUnlocks(std::function<void()> mayHaveUnlocked) override;

private:
    std::chrono::milliseconds m_callLimit;
    std::vector<std::unique_ptr<SecretServiceLockWatch>> m_watches;
};
