#include "platform/linux/LibsecretSecretStore.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>

#include <memory>

namespace {

const SecretSchema &itemSchema()
{
    static const SecretSchema schema = {
        "com.corvenhale.Verbatix.GenericPassword",
        SECRET_SCHEMA_NONE,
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

SecretStore::Failure failureFrom(const ErrorPtr &error)
{
    if (!error)
        return {0, QStringLiteral("The secret service gave no reason.")};
    return {error->code, QString::fromUtf8(error->message)};
}

// The attributes that address exactly one item; the table points into the
// UTF-8 buffers held beside it.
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

// GDBus hands the clean-up of a proxy's signal subscriptions (libsecret makes
// a proxy for every item it finds) to the main context that was the thread's
// default when the proxy was made. Qt gives each worker thread a context that
// nothing iterates and drops with the thread, which would lose that clean-up.
// So every call on the (shared, long-lived) service runs in a context of its
// own, drained once the call's objects are gone: declare it before them.
class CallContext
{
public:
    CallContext()
        : m_context(g_main_context_new())
    {
        g_main_context_push_thread_default(m_context);
    }
    ~CallContext()
    {
        while (g_main_context_iteration(m_context, FALSE)) { }
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    CallContext(const CallContext &) = delete;
    CallContext &operator=(const CallContext &) = delete;

private:
    GMainContext *m_context;
};

using ServicePtr = std::unique_ptr<SecretService, ObjectDeleter>;

// The session's Secret Service, asked anew on every call so that a service
// that restarted or appeared later is found.
std::variant<ServicePtr, SecretStore::Failure> connectToService()
{
    GError *rawError = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &rawError));
    const ErrorPtr error(rawError);
    if (!service)
        return failureFrom(error);
    return service;
}

} // namespace

SecretStore::ReadResult LibsecretSecretStore::read(const QString &service, const QString &account)
{
    const auto connected = connectToService();
    if (const Failure *failure = std::get_if<Failure>(&connected))
        return *failure;
    const CallContext context;
    const ItemAttributes attributes(service, account);
    GError *rawError = nullptr;
    // A search rather than a plain lookup: a lookup answers "nothing" for an
    // item behind a lock it could not open, which would read as not found.
    const ItemListPtr items(secret_service_search_sync(std::get<ServicePtr>(connected).get(), &itemSchema(),
        attributes.table(), SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr, &rawError));
    const ErrorPtr error(rawError);
    if (error)
        return failureFrom(error);
    if (!items)
        return NotFound {};
    auto *item = static_cast<SecretItem *>(items->data);
    if (secret_item_get_locked(item))
        return Failure {0, QStringLiteral("The secret is in a locked collection.")};
    const SecretValuePtr value(secret_item_get_secret(item));
    if (!value)
        return Failure {0, QStringLiteral("The secret service did not hand out the secret.")};
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    return QByteArray(bytes, qsizetype(length));
}

std::optional<SecretStore::Failure> LibsecretSecretStore::write(
    const QString &service, const QString &account, const QByteArray &value)
{
    const auto connected = connectToService();
    if (const Failure *failure = std::get_if<Failure>(&connected))
        return *failure;
    const CallContext context;
    const ItemAttributes attributes(service, account);
    const QByteArray label = (service + u' ' + account).toUtf8();
    const SecretValuePtr secret(secret_value_new(value.constData(), value.size(), "application/octet-stream"));
    GError *rawError = nullptr;
    const bool stored = secret_service_store_sync(std::get<ServicePtr>(connected).get(), &itemSchema(),
        attributes.table(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.get(), nullptr, &rawError);
    const ErrorPtr error(rawError);
    if (!stored)
        return failureFrom(error);
    return std::nullopt;
}

std::optional<SecretStore::Failure> LibsecretSecretStore::remove(const QString &service, const QString &account)
{
    const auto connected = connectToService();
    if (const Failure *failure = std::get_if<Failure>(&connected))
        return *failure;
    const CallContext context;
    const ItemAttributes attributes(service, account);
    GError *rawError = nullptr;
    // False without an error means there was nothing to remove.
    secret_service_clear_sync(
        std::get<ServicePtr>(connected).get(), &itemSchema(), attributes.table(), nullptr, &rawError);
    const ErrorPtr error(rawError);
    if (error)
        return failureFrom(error);
    return std::nullopt;
}
