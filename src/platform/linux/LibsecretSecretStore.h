#pragma once

#include "platform/SecretStore.h"


// Items of the Secret Service (GNOME Keyring, KWallet's service, KeePassXC)
// in the default collection, which never leaves this machine. Values are
// stored as binary secrets; an item is found by its "service" and "account"
// attributes under the schema "com.corvenhale.Verbatix.GenericPassword".
//
// A locked collection that cannot be unlocked without a prompt is a Failure,
// not NotFound: the item may well exist behind the lock.
class LibsecretSecretStore final : public SecretStore
{
public:
    ReadResult read(const QString &service, const QString &account) override;
    std::optional<Failure> write(const QString &service, const QString &account, const QByteArray &value) override;
    std::optional<Failure> remove(const QString &service, const QString &account) override;
};
