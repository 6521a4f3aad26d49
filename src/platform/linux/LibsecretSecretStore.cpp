#include "platform/linux/LibsecretSecretStore.h"

#include "platform/linux/LibsecretCall.h"
#include "platform/linux/SecretServiceLockWatch.h"

#include <memory>

namespace {

SecretSchema itemSchema(SecretSchemaFlags flags)
{
    return {
        "com.corvenhale.Verbatix.GenericPassword",
        flags,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
}

// The schema our items are stored under.
const SecretSchema &storingSchema()
{
    static const SecretSchema schema = itemSchema(SECRET_SCHEMA_NONE);
    return schema;
}

// Finds items by their attributes alone: `secret-tool store` files its items
// under "org.freedesktop.Secret.Generic".
const SecretSchema &findingSchema()
{
    static const SecretSchema schema = itemSchema(SECRET_SCHEMA_DONT_MATCH_NAME);
    return schema;
}

struct GErrorDeleter
{
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct ObjectDeleter
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectDeleter>;
using CollectionPtr = std::unique_ptr<SecretCollection, ObjectDeleter>;

struct SecretValueDeleter
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueDeleter>;

struct ItemListDeleter
{
    void operator()(GList *items) const { g_list_free_full(items, g_object_unref); }
};
using ItemListPtr = std::unique_ptr<GList, ItemListDeleter>;

SecretStore::Failure lockedFailure()
{
    return {0, QStringLiteral("The keyring is locked."), true};
}

// The attributes that address one item; the table points into the UTF-8
// buffers held beside it.
class ItemAttributes
{
public:
    ItemAttributes(const QString &service, const QString &account)
        : m_service(service.toUtf8())
        , m_account(account.toUtf8())
        , m_table(g_hash_table_new(g_str_hash, g_str_equal), g_hash_table_unref)
    {
        g_hash_table_insert(m_table.get(), const_cast<char *>("service"), m_service.data());
        g_hash_table_insert(m_table.get(), const_cast<char *>("account"), m_account.data());
    }

    GHashTable *table() const { return m_table.get(); }

private:
    QByteArray m_service;
    QByteArray m_account;
    std::unique_ptr<GHashTable, void (*)(GHashTable *)> m_table;
};

// The session's Secret Service, asked anew on every call so that a service
// that restarted or appeared later is found.
std::variant<ServicePtr, SecretStore::Failure> connectToService(LibsecretCall &call)
{
    GAsyncResult *result = call.await([](GCancellable *cancellable, GAsyncReadyCallback done, gpointer slot) {
        secret_service_get(SECRET_SERVICE_NONE, cancellable, done, slot);
    });
    if (!result)
        return call.failure();
    GError *rawError = nullptr;
    ServicePtr service(secret_service_get_finish(result, &rawError));
    const ErrorPtr error(rawError);
    if (!service)
        return call.failure(error.get());
    return service;
}

// Every item with the attributes, in any collection, locked ones included.
std::variant<ItemListPtr, SecretStore::Failure> findItems(
    LibsecretCall &call, SecretService *service, const ItemAttributes &attributes, bool loadSecrets)
{
    const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
    GAsyncResult *result = call.await([&](GCancellable *cancellable, GAsyncReadyCallback done, gpointer slot) {
        secret_service_search(service, &findingSchema(), attributes.table(), flags, cancellable, done, slot);
    });
    if (!result)
        return call.failure();
    GError *rawError = nullptr;
    ItemListPtr items(secret_service_search_finish(service, result, &rawError));
    const ErrorPtr error(rawError);
    if (error)
        return call.failure(error.get());
    return items;
}

// The same on a fresh connection (the items hold on to it).
std::variant<ItemListPtr, SecretStore::Failure> findItems(
    LibsecretCall &call, const QString &service, const QString &account, bool loadSecrets)
{
    auto connected = connectToService(call);
    if (const auto *failure = std::get_if<SecretStore::Failure>(&connected))
        return *failure;
    const ItemAttributes attributes(service, account);
    return findItems(call, std::get<ServicePtr>(connected).get(), attributes, loadSecrets);
}

// The newest readable item's value. An item behind a lock is a Failure, not
// NotFound, so that no caller makes a new secret over one it cannot see.
SecretStore::ReadResult newestValue(GList *items)
{
    SecretItem *newest = nullptr;
    bool sawLocked = false;
    for (GList *entry = items; entry; entry = entry->next) {
        auto *item = static_cast<SecretItem *>(entry->data);
        if (secret_item_get_locked(item))
            sawLocked = true;
        else if (!newest || secret_item_get_modified(item) > secret_item_get_modified(newest))
            newest = item;
    }
    if (!newest)
        return sawLocked ? SecretStore::ReadResult(lockedFailure()) : SecretStore::NotFound {};
    const SecretValuePtr value(secret_item_get_secret(newest));
    if (!value)
        return SecretStore::Failure {0, QStringLiteral("The secret service did not hand out the secret.")};
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    return QByteArray(bytes, qsizetype(length));
}

// Storing into a locked or missing default collection makes the keyring ask
// the user for a password; that is the desktop's business, not ours.
std::optional<SecretStore::Failure> refuseUnlessOpen(LibsecretCall &call, SecretService *service)
{
    GAsyncResult *result = call.await([service](GCancellable *cancellable, GAsyncReadyCallback done, gpointer slot) {
        secret_collection_for_alias(
            service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, done, slot);
    });
    if (!result)
        return call.failure();
    GError *rawError = nullptr;
    const CollectionPtr collection(secret_collection_for_alias_finish(result, &rawError));
    const ErrorPtr error(rawError);
    if (error)
        return call.failure(error.get());
    if (!collection)
        return SecretStore::Failure {0, QStringLiteral("The keyring has no default collection.")};
    if (secret_collection_get_locked(collection.get()))
        return lockedFailure();
    return std::nullopt;
}

} // namespace

LibsecretSecretStore::LibsecretSecretStore(std::chrono::milliseconds callLimit)
    : m_callLimit(callLimit)
{ }

LibsecretSecretStore::~LibsecretSecretStore() = default;

SecretStore::ReadResult LibsecretSecretStore::read(const QString &service, const QString &account)
{
    LibsecretCall call(m_callLimit);
    const auto found = findItems(call, service, account, true);
    if (const Failure *failure = std::get_if<Failure>(&found))
        return *failure;
    return newestValue(std::get<ItemListPtr>(found).get());
}

std::optional<SecretStore::Failure> LibsecretSecretStore::write(
    const QString &service, const QString &account, const QByteArray &value)
{
    LibsecretCall call(m_callLimit);
    auto connected = connectToService(call);
    if (const Failure *failure = std::get_if<Failure>(&connected))
        return *failure;
    SecretService *secrets = std::get<ServicePtr>(connected).get();
    if (std::optional<Failure> refused = refuseUnlessOpen(call, secrets))
        return refused;
    const ItemAttributes attributes(service, account);
    const QByteArray label = (service + u' ' + account).toUtf8();
    const SecretValuePtr secret(secret_value_new(value.constData(), value.size(), "application/octet-stream"));
    GAsyncResult *result = call.await([&](GCancellable *cancellable, GAsyncReadyCallback done, gpointer slot) {
        secret_service_store(secrets, &storingSchema(), attributes.table(), SECRET_COLLECTION_DEFAULT,
            label.constData(), secret.get(), cancellable, done, slot);
    });
    if (!result)
        return call.failure();
    GError *rawError = nullptr;
    const bool stored = secret_service_store_finish(secrets, result, &rawError);
    const ErrorPtr error(rawError);
    if (!stored)
        return call.failure(error.get());
    return std::nullopt;
}

std::optional<SecretStore::Failure> LibsecretSecretStore::remove(const QString &service, const QString &account)
{
    LibsecretCall call(m_callLimit);
    const auto found = findItems(call, service, account, false);
    if (const Failure *failure = std::get_if<Failure>(&found))
        return *failure;
    GList *items = std::get<ItemListPtr>(found).get();
    // Deleting a locked item would make the keyring ask for its password.
    for (GList *entry = items; entry; entry = entry->next) {
        if (secret_item_get_locked(static_cast<SecretItem *>(entry->data)))
            return lockedFailure();
    }
    for (GList *entry = items; entry; entry = entry->next) {
        auto *item = static_cast<SecretItem *>(entry->data);
        GAsyncResult *result = call.await([item](GCancellable *cancellable, GAsyncReadyCallback done, gpointer slot) {
            secret_item_delete(item, cancellable, done, slot);
        });
        if (!result)
            return call.failure();
        GError *rawError = nullptr;
        const bool deleted = secret_item_delete_finish(item, result, &rawError);
        const ErrorPtr error(rawError);
        if (!deleted)
            return call.failure(error.get());
    }
    return std::nullopt;
}

void LibsecretSecretStore::abandonCalls()
{
    LibsecretCall::abandonAll();
}

void LibsecretSecretStore::watchUnlocks(std::function<void()> mayHaveUnlocked)
{
    m_watches.push_back(std::make_unique<SecretServiceLockWatch>(std::move(mayHaveUnlocked)));
}
