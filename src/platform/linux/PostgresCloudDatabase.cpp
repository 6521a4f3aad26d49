#include "platform/linux/PostgresCloudDatabase.h"

#include "platform/CloudChangeToken.h"
#include "platform/CloudRecordCodec.h"
#include "platform/SecretStore.h"
#include "platform/linux/PostgresArray.h"
#include "platform/linux/PostgresSchema.h"

#include "base/Logging.h"
#include "base/UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <coroutine>

namespace {

VERBATIX_LOGGING_CATEGORY(lcSyncServer, "SyncServer")

constexpr auto secretService = "com.corvenhale.Verbatix";
// The listening connection's waits after a loss double up to this: its
// return starts the cycle that uses a server back from a restart.
constexpr std::chrono::milliseconds longestReconnectDelay {8000};

CloudDatabaseError networkError(const QString &message)
{
    return {CloudDatabaseError::NetworkFailure, message, {}};
}

CloudDatabaseError unreachable()
{
    return networkError(QStringLiteral("The sync server cannot be reached."));
}

// The user's sentence; libpq's own text only goes to the log.
CloudDatabaseError connectError(const PostgresConnectFailure &failure)
{
    qCWarning(lcSyncServer).noquote() << "cannot connect to the sync server:" << failure.detail;
    switch (failure.kind) {
    case PostgresConnectFailure::Kind::Unreachable:
        break;
    case PostgresConnectFailure::Kind::NameNotResolved:
        return networkError(QStringLiteral(
            "The sync server cannot be reached: its name is not known to this computer's name service."));
    case PostgresConnectFailure::Kind::DatabaseMissing:
        return networkError(QStringLiteral("The sync server has no database of the name in the sync settings: it "
                                           "was dropped or renamed, or the settings name another one."));
    case PostgresConnectFailure::Kind::NoPassword:
        return networkError(
            QStringLiteral("The sync server asks for a password for %1, and none is in the keyring or ~/.pgpass.")
                .arg(failure.user));
    case PostgresConnectFailure::Kind::PasswordRefused:
        return networkError(QStringLiteral("The sync server refused the password for %1.").arg(failure.user));
    case PostgresConnectFailure::Kind::Refused:
        return networkError(QStringLiteral("The sync server refused the connection for %1.").arg(failure.user));
    case PostgresConnectFailure::Kind::SslRefused:
        return networkError(QStringLiteral(
            "No secure connection (SSL) to the sync server could be set up, and the settings require one."));
    }
    return unreachable();
}

// The zone's row is gone: the server was emptied, or the settings now name
// another database. The sync makes the zone again.
CloudDatabaseError zoneMissing()
{
    return {CloudDatabaseError::ZoneNotFound, QStringLiteral("The sync server no longer holds this library."), {}};
}

CloudDatabaseError busy()
{
    return networkError(QStringLiteral("The sync server is busy."));
}

CloudDatabaseError statementError(const PostgresConnection &connection, const PostgresResult &result)
{
    qCWarning(lcSyncServer).noquote() << "a request to the sync server failed:" << result.error;
    if (connection.wasLost())
        return unreachable();
    if (result.wasHeldUp())
        return busy();
    return networkError(QStringLiteral("The sync server could not carry out a request."));
}

// A statement of an older schema version refused because the owner has
// brought the schema up to date meanwhile: its tables are closed
// (insufficient_privilege) or its functions gone (undefined_function).
bool outdatedBySchema(const PostgresResult &result)
{
    return result.sqlState == "42501" || result.sqlState == "42883";
}

PostgresParameter text(const QString &value)
{
    return {value.toUtf8(), false};
}

QByteArray columnText(const std::optional<QByteArray> &value)
{
    return value.value_or(QByteArray());
}

std::optional<CloudRecord::Fields> decodedFields(const std::optional<QByteArray> &hex)
{
    if (!hex)
        return CloudRecord::Fields {};
    return CloudRecordCodec::decode(QByteArray::fromHex(*hex), &CloudAsset::downloaded);
}

bool hasAsset(const CloudRecord::Fields &fields)
{
    return std::any_of(fields.cbegin(), fields.cend(),
        [](const CloudValue &value) { return std::holds_alternative<CloudAsset>(value); });
}

// None for a record whose asset file cannot be read.
QList<std::optional<QByteArray>> encodedFields(const QList<CloudRecord::Fields> &fieldSets)
{
    QList<std::optional<QByteArray>> encoded;
    for (const CloudRecord::Fields &fields : fieldSets)
        encoded << CloudRecordCodec::encode(fields);
    return encoded;
}

// The save statement's arrays: zones, names, types, expected tags (none for
// a record the server has not seen) and encoded fields.
QList<PostgresParameter> saveParameters(
    const QList<CloudRecord> &records, const QList<std::optional<QByteArray>> &encoded)
{
    QList<std::optional<QByteArray>> zones, names, types, expected;
    for (const CloudRecord &record : records) {
        zones << record.zoneName.toUtf8();
        names << record.recordName.toUtf8();
        types << record.recordType.toUtf8();
        expected << (record.changeTag.isEmpty() ? std::nullopt : std::optional(record.changeTag.toUtf8()));
    }
    return {{PostgresArray::text(zones), true}, {PostgresArray::text(names), true}, {PostgresArray::text(types), true},
        {PostgresArray::text(expected), true}, {PostgresArray::bytea(encoded), true}};
}

// The answer of a request whose database was destroyed while it waited.
CloudDatabaseError closedDuringRequest()
{
    return networkError(QStringLiteral("The sync database was closed during the request."));
}

// Goes on from the event loop's next turn.
struct NextEventLoopTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

} // namespace

// Suspends a request until the first listen has been tried.
struct PostgresCloudDatabase::FirstListen
{
    PostgresCloudDatabase &database;

    bool await_ready() const noexcept { return database.m_listenTried; }
    void await_suspend(std::coroutine_handle<> waiting) const { database.m_listenWaiters.append(waiting); }
    void await_resume() const noexcept { }
};

std::function<PostgresConnectionSettings::Resolution()> PostgresCloudDatabase::userConfiguration(
    SecretStore &secrets, UserDefaults &defaults)
{
    return [&secrets, &defaults] {
        std::optional<QByteArray> password;
        const SecretStore::ReadResult stored = secrets.read(
            QLatin1StringView(secretService), QLatin1StringView(PostgresConnectionSettings::passwordAccount));
        if (const auto *bytes = std::get_if<QByteArray>(&stored))
            password = *bytes;
        return PostgresConnectionSettings::resolve(
            defaults.value(QLatin1StringView(PostgresConnectionSettings::uriKey)).toString(),
            PostgresConnectionSettings::serviceSection(), password, [](const char *name) { return qgetenv(name); });
    };
}

PostgresCloudDatabase::PostgresCloudDatabase(Options options, QObject *parent)
    : CloudDatabase(parent)
    , m_options(std::move(options))
    , m_writer(m_options.timeout, m_options.connect)
    , m_listener(m_options.timeout, m_options.connect)
    , m_nextReconnectDelay(m_options.reconnectDelay)
{
    connect(&m_listener, &PostgresConnection::notified, this, [this](int sender, const QByteArray &payload) {
        // Our own writes are no news.
        if (sender == m_writer.backendPid())
            return;
        if (payload == "schema") {
            // The owner brought the schema up to date: the statements and
            // the channel are read anew, and the listen's return starts a cycle.
            adoptNewSchema();
            return;
        }
        emit remoteNotification();
    });
    connect(&m_listener, &PostgresConnection::lost, this, [this] {
        m_channel.clear();
        setNotificationsLost(true);
        relisten();
    });
    m_relisten.setSingleShot(true);
    connect(&m_relisten, &QTimer::timeout, this, [this] { listen(true); });
}

PostgresCloudDatabase::~PostgresCloudDatabase()
{
    // The listen and the requests under way end now, while everything they
    // touch is still whole, rather than waiting forever on connections that
    // are gone.
    m_closing = true;
    m_listener.shutDown();
    m_writer.shutDown();
    wakeListenWaiters();
}

void PostgresCloudDatabase::wakeListenWaiters()
{
    // From the event loop: a waiter may be a request of a database going away.
    for (const std::coroutine_handle<> waiting : std::exchange(m_listenWaiters, {}))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<PostgresConnectionSettings::Resolution> PostgresCloudDatabase::resolve()
{
    // The secret store and the service files are read off the main thread.
    QFuture<PostgresConnectionSettings::Resolution> resolving = QtConcurrent::run(m_options.resolveConnection);
    co_return co_await resolving;
}

QCoro::Task<std::optional<CloudDatabaseError>> PostgresCloudDatabase::ensureConnected()
{
    const QPointer<PostgresCloudDatabase> alive(this);
    for (int attempt = 0; !m_schemaReady || !m_writer.isOpen(); ++attempt) {
        if (!m_writer.isOpen()) {
            if (std::optional<CloudDatabaseError> error = co_await connectWriter())
                co_return error;
            // A new session may meet a schema that changed while none was open.
            m_schemaReady = false;
        }
        if (m_schemaReady)
            break;
        std::optional<CloudDatabaseError> error = co_await prepareSchema();
        if (!error)
            break;
        // Another request's set-up failed first and closed the connection
        // under this one's: its own try, on a new one, tells its outcome.
        if (attempt > 0 || !m_writer.wasLost())
            co_return error;
    }
    // Every request waits until the machine listens (or has tried to), also
    // one that finds the connection opened by another request: a change
    // saved elsewhere between this request's fetch and a later LISTEN would
    // go unannounced.
    if (!m_listening) {
        co_await listen(false);
        if (co_await abandonedRequest(alive))
            co_return closedDuringRequest();
        m_listenTried = true;
        wakeListenWaiters();
    } else {
        co_await FirstListen {*this};
        if (co_await abandonedRequest(alive))
            co_return closedDuringRequest();
    }
    co_return std::nullopt;
}

void PostgresCloudDatabase::adoptNewSchema()
{
    m_schemaReady = false;
    listenAnew();
}

void PostgresCloudDatabase::listenAnew()
{
    // Not from inside the listener's own delivery of a notice.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_listener.close();
            m_relisten.stop();
            m_channel.clear();
            m_nextReconnectDelay = m_options.reconnectDelay;
            listen(true);
        },
        Qt::QueuedConnection);
}

void PostgresCloudDatabase::followChannel(const QByteArray &channel)
{
    // The channels were emptied on the server, and the role's machines got
    // a new one: the old one is silent from now on.
    if (channel.isEmpty() || m_channel.isEmpty() || channel == m_channel)
        return;
    qCInfo(lcSyncServer) << "the sync server renewed this role's channel; listening on the new one";
    listenAnew();
}

QCoro::Task<std::optional<CloudDatabaseError>> PostgresCloudDatabase::connectWriter()
{
    const QPointer<PostgresCloudDatabase> alive(this);
    const PostgresConnectionSettings::Resolution resolution = co_await resolve();
    if (!alive)
        co_return closedDuringRequest();
    if (const auto *error = std::get_if<QString>(&resolution))
        co_return CloudDatabaseError {CloudDatabaseError::InternalError, *error, {}};
    if (std::holds_alternative<PostgresConnectionSettings::NoAccount>(resolution))
        co_return CloudDatabaseError {
            CloudDatabaseError::NetworkUnavailable, QStringLiteral("No sync server is set up."), {}};
    const QMap<QByteArray, QByteArray> &parameters = std::get<QMap<QByteArray, QByteArray>>(resolution);
    // Known before the writer is open: the writer counts as open while it
    // still sets its session up, and another request that compared its
    // settings with older ones then would close it under this one.
    m_connectedWith = parameters;
    const std::optional<PostgresConnectFailure> failure = co_await m_writer.open(parameters);
    if (co_await abandonedRequest(alive))
        co_return closedDuringRequest();
    if (failure)
        co_return connectError(*failure);
    co_return std::nullopt;
}

QCoro::Task<std::optional<CloudDatabaseError>> PostgresCloudDatabase::prepareSchema()
{
    const QPointer<PostgresCloudDatabase> alive(this);
    const PostgresResult migrated = co_await m_writer.execScript(PostgresSchema::migration());
    if (co_await abandonedRequest(alive))
        co_return closedDuringRequest();
    const int version = migrated.rows.isEmpty() ? 0 : columnText(migrated.rows.first().value(0)).toInt();
    if (!migrated.ok || version < 1) {
        const QString role = m_writer.user();
        m_writer.close();
        qCWarning(lcSyncServer).noquote() << "the sync server's tables could not be set up:" << migrated.error;
        if (migrated.sqlState == PostgresSchema::upgradeHeldUp)
            co_return networkError(
                QStringLiteral("The sync server's tables cannot be updated yet: another connection is using them."));
        if (migrated.wasHeldUp())
            co_return busy();
        // A role that may not create the schema (insufficient_privilege)
        // waits for one that may: the database's owner, once.
        if (migrated.sqlState == "42501")
            co_return CloudDatabaseError {CloudDatabaseError::InternalError,
                QStringLiteral("The sync server's tables are not set up, and %1 may not set them up: the owner of "
                               "the sync database starts Verbatix once with Enable Sync switched on.")
                    .arg(role),
                {}};
        co_return CloudDatabaseError {
            CloudDatabaseError::InternalError, QStringLiteral("The sync server's tables could not be set up."), {}};
    }
    m_schemaVersion = version;
    m_schemaReady = true;
    co_return std::nullopt;
}

QCoro::Task<> PostgresCloudDatabase::listen(bool afterLoss)
{
    QPointer guard(this);
    m_listening = true;
    const PostgresConnectionSettings::Resolution resolution = co_await resolve();
    const auto *parameters = std::get_if<QMap<QByteArray, QByteArray>>(&resolution);
    bool opened = false;
    if (!abandoned(guard) && parameters)
        opened = !co_await m_listener.open(*parameters);
    if (abandoned(guard))
        co_return;
    if (opened) {
        const PostgresResult channel = co_await m_listener.execPrepared(
            QByteArrayLiteral("channel"), PostgresSchema::channel(), QList<PostgresParameter>());
        if (abandoned(guard))
            co_return;
        if (channel.ok && !channel.rows.isEmpty()) {
            const QByteArray channelName = columnText(channel.rows.first().value(0));
            const QByteArray name = m_listener.escapedIdentifier(channelName);
            const PostgresResult listening = co_await m_listener.execScript(QByteArrayLiteral("LISTEN ") + name);
            if (abandoned(guard))
                co_return;
            if (listening.ok) {
                m_channel = channelName;
                m_listener.watchNotifications();
                m_nextReconnectDelay = m_options.reconnectDelay;
                setNotificationsLost(false);
                // Whatever changed while nobody listened is found by a cycle.
                if (afterLoss)
                    emit remoteNotification();
                co_return;
            }
        }
    }
    m_listener.close();
    setNotificationsLost(true);
    relisten();
}

void PostgresCloudDatabase::relisten()
{
    // A loss seen by a statement of the listen itself and the listen's own
    // failure ask for one new attempt, not two.
    if (m_relisten.isActive())
        return;
    // A server that stays away, or refuses the role, is asked less and less often.
    m_relisten.start(m_nextReconnectDelay);
    m_nextReconnectDelay = std::min(m_nextReconnectDelay * 2, longestReconnectDelay);
}

bool PostgresCloudDatabase::abandoned(const QPointer<PostgresCloudDatabase> &database)
{
    return !database || database->m_closing;
}

QCoro::Task<bool> PostgresCloudDatabase::abandonedRequest(QPointer<PostgresCloudDatabase> database)
{
    if (!abandoned(database))
        co_return false;
    co_await NextEventLoopTurn {};
    co_return true;
}

QCoro::Task<CloudResult<PostgresResult>> PostgresCloudDatabase::run(
    QByteArray name, Statement statement, QList<PostgresParameter> parameters)
{
    const QPointer<PostgresCloudDatabase> alive(this);
    PostgresResult result;
    // A connection broken since the last request (a server restart, a
    // network loss) shows only now, and so does an upgrade of the schema
    // that nobody announced to this machine: the request goes once more, on
    // a new connection or with the new version's statements.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (std::optional<CloudDatabaseError> error = co_await ensureConnected())
            co_return std::move(*error);
        const int version = m_schemaVersion;
        result
            = co_await m_writer.execPrepared(name + "_v" + QByteArray::number(version), statement(version), parameters);
        if (co_await abandonedRequest(alive))
            co_return closedDuringRequest();
        if (result.ok)
            break;
        if (outdatedBySchema(result) && version < PostgresSchema::functionsOnly) {
            adoptNewSchema();
            continue;
        }
        if (!m_writer.wasLost())
            break;
    }
    if (!result.ok)
        co_return statementError(m_writer, result);
    co_return result;
}

QCoro::Task<PostgresConnectionSettings::Resolution> PostgresCloudDatabase::resolveAndFollow()
{
    const QPointer<PostgresCloudDatabase> alive(this);
    PostgresConnectionSettings::Resolution resolution = co_await resolve();
    if (!alive)
        co_return resolution;
    // The settings name another server, database or role than the open
    // connection's: the next request connects anew, and the listen follows.
    const auto *parameters = std::get_if<QMap<QByteArray, QByteArray>>(&resolution);
    if (m_writer.isOpen() && (!parameters || *parameters != m_connectedWith)) {
        qCInfo(lcSyncServer) << "the sync settings changed; connecting anew";
        m_writer.close();
        m_schemaReady = false;
        if (parameters)
            listenAnew();
    }
    co_return resolution;
}

QCoro::Task<CloudResult<CloudAccountStatus>> PostgresCloudDatabase::accountStatus()
{
    const QPointer<PostgresCloudDatabase> alive(this);
    const PostgresConnectionSettings::Resolution resolution = co_await resolveAndFollow();
    if (!alive)
        co_return closedDuringRequest();
    if (std::holds_alternative<PostgresConnectionSettings::NoAccount>(resolution))
        co_return CloudAccountStatus::NoAccount;
    if (std::optional<CloudDatabaseError> error = co_await ensureConnected())
        co_return std::move(*error);
    co_return CloudAccountStatus::Available;
}

QCoro::Task<std::optional<CloudDatabaseError>> PostgresCloudDatabase::insert(
    QByteArray name, Statement statement, QString value)
{
    const QList<PostgresParameter> parameters {text(value)};
    CloudResult<PostgresResult> result = co_await run(name, statement, parameters);
    if (auto *error = std::get_if<CloudDatabaseError>(&result))
        co_return std::move(*error);
    co_return std::nullopt;
}

QCoro::Task<std::optional<CloudDatabaseError>> PostgresCloudDatabase::saveZone(QString zoneName)
{
    co_return co_await insert(QByteArrayLiteral("save_zone"), &PostgresSchema::saveZone, zoneName);
}

QCoro::Task<std::optional<CloudDatabaseError>> PostgresCloudDatabase::saveSubscription(QString subscriptionId)
{
    co_return co_await insert(
        QByteArrayLiteral("save_subscription"), &PostgresSchema::saveSubscription, subscriptionId);
}

QCoro::Task<CloudResult<CloudRecord>> PostgresCloudDatabase::saveRecord(CloudRecord record)
{
    QList<CloudRecord> records {std::move(record)};
    QList<CloudResult<CloudRecord>> answers = co_await saveRecords(std::move(records));
    co_return std::move(answers.first());
}

QCoro::Task<QList<CloudResult<CloudRecord>>> PostgresCloudDatabase::saveRecords(QList<CloudRecord> records)
{
    QList<CloudResult<CloudRecord>> answers;
    if (records.isEmpty())
        co_return answers;
    // Asset files are read for the upload off the main thread. Without
    // one, encoding costs less than the trip to a worker and back.
    QList<CloudRecord::Fields> fieldSets;
    for (const CloudRecord &record : std::as_const(records))
        fieldSets << record.fields;
    QList<std::optional<QByteArray>> encoded;
    if (std::any_of(fieldSets.cbegin(), fieldSets.cend(), hasAsset)) {
        const QPointer<PostgresCloudDatabase> alive(this);
        QFuture<QList<std::optional<QByteArray>>> encoding
            = QtConcurrent::run([fieldSets] { return encodedFields(fieldSets); });
        encoded = co_await encoding;
        if (!alive)
            co_return QList<CloudResult<CloudRecord>>(records.size(), closedDuringRequest());
    } else {
        encoded = encodedFields(fieldSets);
    }
    // A record whose asset cannot be read ends the batch there.
    const qsizetype sendable = std::find(encoded.cbegin(), encoded.cend(), std::nullopt) - encoded.cbegin();
    if (sendable > 0) {
        const QList<PostgresParameter> parameters = saveParameters(records.first(sendable), encoded.first(sendable));
        CloudResult<PostgresResult> answer
            = co_await run(QByteArrayLiteral("save_records"), &PostgresSchema::saveRecords, parameters);
        if (auto *error = std::get_if<CloudDatabaseError>(&answer))
            co_return QList<CloudResult<CloudRecord>>(records.size(), *error);
        answers = co_await savedRecords(records.first(sendable), std::get<PostgresResult>(answer).rows);
    }
    while (answers.size() < records.size())
        answers << CloudDatabaseError {
            CloudDatabaseError::InternalError, QStringLiteral("The file of an asset could not be read."), {}};
    co_return answers;
}

QCoro::Task<QList<CloudResult<CloudRecord>>> PostgresCloudDatabase::savedRecords(
    QList<CloudRecord> records, QList<QList<std::optional<QByteArray>>> rows)
{
    if (rows.size() != records.size())
        co_return QList<CloudResult<CloudRecord>>(records.size(),
            CloudDatabaseError {
                CloudDatabaseError::InternalError, QStringLiteral("The sync database gave an unexpected answer."), {}});
    // The server's versions of refused records are decoded together, off
    // the main thread.
    QList<std::optional<QByteArray>> conflicting;
    for (const QList<std::optional<QByteArray>> &row : std::as_const(rows)) {
        if (columnText(row.value(0)) == "conflict")
            conflicting << row.value(3);
    }
    QList<std::optional<CloudRecord::Fields>> serverFields;
    if (!conflicting.isEmpty()) {
        QFuture<QList<std::optional<CloudRecord::Fields>>> decoding = QtConcurrent::run([conflicting] {
            QList<std::optional<CloudRecord::Fields>> decoded;
            for (const std::optional<QByteArray> &hex : conflicting)
                decoded << decodedFields(hex);
            return decoded;
        });
        serverFields = co_await decoding;
    }
    QList<CloudResult<CloudRecord>> answers;
    qsizetype nextConflict = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QList<std::optional<QByteArray>> &row = rows.at(i);
        const QByteArray status = columnText(row.value(0));
        CloudRecord stored = records.at(i);
        if (status == "zone") {
            answers << zoneMissing();
            continue;
        }
        stored.changeTag = QString::fromUtf8(columnText(row.value(1)));
        if (status == "saved") {
            answers << stored;
            continue;
        }
        stored.recordType = QString::fromUtf8(columnText(row.value(2)));
        stored.fields = serverFields.at(nextConflict++).value_or(CloudRecord::Fields {});
        answers << CloudDatabaseError {
            CloudDatabaseError::ServerRecordChanged, QStringLiteral("The record changed on the server."), stored};
    }
    co_return answers;
}

QCoro::Task<std::optional<CloudDatabaseError>> PostgresCloudDatabase::deleteRecord(QString zoneName, QString recordName)
{
    const QList<PostgresParameter> parameters {text(zoneName), text(recordName)};
    CloudResult<PostgresResult> answer
        = co_await run(QByteArrayLiteral("delete_record"), &PostgresSchema::deleteRecord, parameters);
    if (auto *error = std::get_if<CloudDatabaseError>(&answer))
        co_return std::move(*error);
    const PostgresResult &result = std::get<PostgresResult>(answer);
    const QByteArray status = result.rows.isEmpty() ? QByteArray() : columnText(result.rows.first().value(0));
    if (status == "missing")
        co_return CloudDatabaseError {
            CloudDatabaseError::UnknownItem, QStringLiteral("The record does not exist."), {}};
    if (status == "zone")
        co_return zoneMissing();
    co_return std::nullopt;
}

QCoro::Task<CloudResult<CloudZoneChanges>> PostgresCloudDatabase::fetchZoneChanges(
    QString zoneName, std::optional<QByteArray> since)
{
    const CloudDatabaseError expired {
        CloudDatabaseError::ChangeTokenExpired, QStringLiteral("The change token has expired."), {}};
    std::optional<CloudChangeToken> token;
    if (since) {
        token = CloudChangeToken::parse(*since);
        if (!token)
            co_return expired;
    }
    // Each cycle starts with a fetch: it is where a changed setting is taken up.
    const QPointer<PostgresCloudDatabase> alive(this);
    co_await resolveAndFollow();
    if (co_await abandonedRequest(alive))
        co_return closedDuringRequest();
    const QList<PostgresParameter> parameters {text(zoneName), text(QString::number(token ? token->counter : -1))};
    CloudResult<PostgresResult> answer
        = co_await run(QByteArrayLiteral("fetch_changes"), &PostgresSchema::fetchChanges, parameters);
    if (auto *error = std::get_if<CloudDatabaseError>(&answer))
        co_return std::move(*error);
    PostgresRows rows = std::move(std::get<PostgresResult>(answer).rows);
    if (rows.isEmpty())
        co_return zoneMissing();
    const CloudChangeToken current {QUuid::fromString(QLatin1StringView(columnText(rows.first().value(0)))),
        columnText(rows.first().value(1)).toLongLong()};
    // Older schemas name no channel here: their column is missing.
    followChannel(columnText(rows.first().value(7)));
    if (token && (token->epoch != current.epoch || token->counter > current.counter))
        co_return expired;
    // The rows go with the decoding and are freed where it runs: a first
    // download's tens of thousands are no small work for the main thread.
    QFuture<CloudZoneChanges> decoding = QtConcurrent::run([rows = std::move(rows), zoneName]() mutable {
        const PostgresRows decodedRows = std::move(rows);
        CloudZoneChanges decoded;
        for (const QList<std::optional<QByteArray>> &row : decodedRows) {
            if (!row.value(2))
                continue;
            const QString name = QString::fromUtf8(*row.value(2));
            if (columnText(row.value(5)) == "t") {
                decoded.deletedRecordNames << name;
                continue;
            }
            const std::optional<CloudRecord::Fields> fields = decodedFields(row.value(6));
            if (!fields) {
                decoded.errors << CloudDatabaseError {CloudDatabaseError::InternalError,
                    QStringLiteral("The record %1 could not be read.").arg(name), {}};
                continue;
            }
            decoded.changedRecords << CloudRecord {QString::fromUtf8(columnText(row.value(3))), name, zoneName,
                QString::fromUtf8(columnText(row.value(4))), *fields};
        }
        return decoded;
    });
    CloudZoneChanges changes = co_await decoding;
    changes.token = current.bytes();
    co_return changes;
}
