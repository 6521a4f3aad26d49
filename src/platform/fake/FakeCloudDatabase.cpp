#include "platform/fake/FakeCloudDatabase.h"

#include "platform/CloudChangeToken.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace {

CloudDatabaseError zoneNotFound(const QString &zoneName)
{
    return {CloudDatabaseError::ZoneNotFound, QStringLiteral("Zone %1 does not exist.").arg(zoneName), {}};
}

// What a real request cut off by its database's end answers.
CloudDatabaseError closedDuringRequest()
{
    return {CloudDatabaseError::NetworkFailure, QStringLiteral("The sync database was closed during the request."), {}};
}

} // namespace

QMap<QString, CloudRecord> FakeCloudServer::liveRecords(const QString &user, const QString &zoneName) const
{
    QMap<QString, CloudRecord> live;
    const Zone zone = m_zones.value(user).value(zoneName);
    for (const StoredRecord &stored : zone.records) {
        if (!stored.deleted)
            live.insert(stored.record.recordName, stored.record);
    }
    return live;
}

void FakeCloudServer::restartHistory(const QString &user, const QString &zoneName)
{
    Zone &zone = m_zones[user][zoneName];
    zone.epoch = QUuid::createUuid();
}

bool FakeCloudServer::hasSubscription(const QString &user, const QString &subscriptionId) const
{
    return m_subscriptions.contains(user + u'/' + subscriptionId);
}

CloudRecord FakeCloudServer::putRecord(const QString &user, CloudRecord record)
{
    Zone &zone = m_zones[user][record.zoneName];
    if (zone.epoch.isNull())
        zone.epoch = QUuid::createUuid();
    StoredRecord stored;
    stored.record = std::move(record);
    commit(user, zone, stored, nullptr);
    return zone.records.value(stored.record.recordName).record;
}

void FakeCloudServer::commit(const QString &user, Zone &zone, StoredRecord stored, const FakeCloudDatabase *writer)
{
    stored.record.changeTag = QString::number(++m_nextTag);
    stored.changeNumber = ++zone.counter;
    zone.records.insert(stored.record.recordName, stored);
    for (FakeCloudDatabase *device : std::as_const(m_devices)) {
        if (device != writer && device->m_user == user)
            QMetaObject::invokeMethod(device, &CloudDatabase::remoteNotification, Qt::QueuedConnection);
    }
}

FakeCloudDatabase::FakeCloudDatabase(FakeCloudServer &server, QString user, QObject *parent)
    : CloudDatabase(parent)
    , m_server(server)
    , m_user(std::move(user))
{
    m_server.m_devices.append(this);
}

FakeCloudDatabase::~FakeCloudDatabase()
{
    m_server.m_devices.removeAll(this);
}

void FakeCloudDatabase::failNext(Operation operation, CloudDatabaseError error, FaultTiming timing)
{
    m_faults.append({operation, std::move(error), timing});
}

QCoro::Task<bool> FakeCloudDatabase::inFlight(Operation operation, const QString &recordName)
{
    const QPointer<FakeCloudDatabase> alive(this);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
    if (alive && whileInFlight)
        whileInFlight(operation, recordName);
    co_return !alive.isNull();
}

std::optional<FakeCloudDatabase::Fault> FakeCloudDatabase::takeFault(Operation operation)
{
    const auto found = std::find_if(
        m_faults.begin(), m_faults.end(), [operation](const Fault &fault) { return fault.operation == operation; });
    if (found == m_faults.end())
        return std::nullopt;
    Fault fault = *found;
    m_faults.erase(found);
    return fault;
}

FakeCloudServer::Zone *FakeCloudDatabase::zone(const QString &zoneName)
{
    auto &zones = m_server.m_zones[m_user];
    const auto found = zones.find(zoneName);
    return found == zones.end() || found->epoch.isNull() ? nullptr : &*found;
}

CloudRecord FakeCloudDatabase::materialized(const FakeCloudServer::StoredRecord &stored) const
{
    CloudRecord record = stored.record;
    for (auto asset = stored.assetBytes.cbegin(); asset != stored.assetBytes.cend(); ++asset)
        record.fields.insert(asset.key(), CloudAsset::downloaded(asset.value()));
    return record;
}

QCoro::Task<CloudResult<CloudAccountStatus>> FakeCloudDatabase::accountStatus()
{
    requests << QStringLiteral("account");
    if (!co_await inFlight(Operation::AccountStatus, {}))
        co_return closedDuringRequest();
    if (const auto fault = takeFault(Operation::AccountStatus))
        co_return fault->error;
    co_return m_accountStatus;
}

QCoro::Task<std::optional<CloudDatabaseError>> FakeCloudDatabase::saveZone(QString zoneName)
{
    requests << QStringLiteral("zone ") + zoneName;
    if (!co_await inFlight(Operation::SaveZone, {}))
        co_return closedDuringRequest();
    const auto fault = takeFault(Operation::SaveZone);
    if (fault && fault->timing == FaultTiming::BeforeApply)
        co_return fault->error;
    FakeCloudServer::Zone &created = m_server.m_zones[m_user][zoneName];
    if (created.epoch.isNull())
        created.epoch = QUuid::createUuid();
    if (fault)
        co_return fault->error;
    co_return std::nullopt;
}

QCoro::Task<std::optional<CloudDatabaseError>> FakeCloudDatabase::saveSubscription(QString subscriptionId)
{
    requests << QStringLiteral("subscription ") + subscriptionId;
    if (!co_await inFlight(Operation::SaveSubscription, {}))
        co_return closedDuringRequest();
    const auto fault = takeFault(Operation::SaveSubscription);
    if (fault && fault->timing == FaultTiming::BeforeApply)
        co_return fault->error;
    m_server.m_subscriptions.insert(m_user + u'/' + subscriptionId);
    if (fault)
        co_return fault->error;
    co_return std::nullopt;
}

QCoro::Task<CloudResult<CloudRecord>> FakeCloudDatabase::saveRecord(CloudRecord record)
{
    requests << QStringLiteral("save %1 %2").arg(record.recordType, record.recordName);
    if (!co_await inFlight(Operation::SaveRecord, record.recordName))
        co_return closedDuringRequest();
    const auto fault = takeFault(Operation::SaveRecord);
    if (fault && fault->timing == FaultTiming::BeforeApply)
        co_return fault->error;
    FakeCloudServer::Zone *target = zone(record.zoneName);
    if (!target)
        co_return zoneNotFound(record.zoneName);
    const auto existing = target->records.constFind(record.recordName);
    if (existing != target->records.cend() && !existing->deleted
        && (record.changeTag.isEmpty() || record.changeTag != existing->record.changeTag)) {
        co_return CloudDatabaseError {CloudDatabaseError::ServerRecordChanged,
            QStringLiteral("The record changed on the server."), materialized(*existing)};
    }
    FakeCloudServer::StoredRecord stored;
    stored.record = record;
    for (auto field = record.fields.cbegin(); field != record.fields.cend(); ++field) {
        if (const auto *asset = std::get_if<CloudAsset>(&field.value())) {
            const std::optional<QByteArray> bytes = asset->readBytes();
            if (!bytes)
                co_return CloudDatabaseError {
                    CloudDatabaseError::InternalError, QStringLiteral("The asset file could not be read."), {}};
            stored.assetBytes.insert(field.key(), *bytes);
            stored.record.fields.insert(field.key(), CloudAsset {});
        }
    }
    m_server.commit(m_user, *target, stored, this);
    if (fault)
        co_return fault->error;
    CloudRecord saved = record;
    saved.changeTag = target->records.value(record.recordName).record.changeTag;
    co_return saved;
}

QCoro::Task<QList<CloudResult<CloudRecord>>> FakeCloudDatabase::saveRecords(QList<CloudRecord> records)
{
    QList<CloudResult<CloudRecord>> answers;
    for (CloudRecord &record : records) {
        if (!answers.isEmpty()) {
            const auto *failure = std::get_if<CloudDatabaseError>(&answers.last());
            if (failure && failure->code != CloudDatabaseError::ServerRecordChanged) {
                answers << *failure;
                continue;
            }
        }
        answers << co_await saveRecord(std::move(record));
    }
    co_return answers;
}

QCoro::Task<std::optional<CloudDatabaseError>> FakeCloudDatabase::deleteRecord(QString zoneName, QString recordName)
{
    requests << QStringLiteral("delete ") + recordName;
    if (!co_await inFlight(Operation::DeleteRecord, recordName))
        co_return closedDuringRequest();
    const auto fault = takeFault(Operation::DeleteRecord);
    if (fault && fault->timing == FaultTiming::BeforeApply)
        co_return fault->error;
    FakeCloudServer::Zone *target = zone(zoneName);
    if (!target)
        co_return zoneNotFound(zoneName);
    const auto existing = target->records.find(recordName);
    if (existing == target->records.end() || existing->deleted)
        co_return CloudDatabaseError {
            CloudDatabaseError::UnknownItem, QStringLiteral("The record does not exist."), {}};
    FakeCloudServer::StoredRecord tombstone;
    tombstone.record = existing->record;
    tombstone.record.fields.clear();
    tombstone.deleted = true;
    m_server.commit(m_user, *target, tombstone, this);
    if (fault)
        co_return fault->error;
    co_return std::nullopt;
}

QCoro::Task<CloudResult<CloudZoneChanges>> FakeCloudDatabase::fetchZoneChanges(
    QString zoneName, std::optional<QByteArray> since)
{
    requests << QStringLiteral("fetch ") + zoneName;
    if (!co_await inFlight(Operation::FetchZoneChanges, {}))
        co_return closedDuringRequest();
    if (const auto fault = takeFault(Operation::FetchZoneChanges))
        co_return fault->error;
    const FakeCloudServer::Zone *source = zone(zoneName);
    if (!source)
        co_return zoneNotFound(zoneName);
    qint64 sinceCounter = 0;
    if (since) {
        const std::optional<CloudChangeToken> token = CloudChangeToken::parse(*since);
        if (!token || token->epoch != source->epoch || token->counter > source->counter)
            co_return CloudDatabaseError {
                CloudDatabaseError::ChangeTokenExpired, QStringLiteral("The change token has expired."), {}};
        sinceCounter = token->counter;
    }
    QList<const FakeCloudServer::StoredRecord *> changed;
    for (const FakeCloudServer::StoredRecord &stored : source->records) {
        if (stored.changeNumber > sinceCounter && (!stored.deleted || since))
            changed.append(&stored);
    }
    std::sort(
        changed.begin(), changed.end(), [](const auto *a, const auto *b) { return a->changeNumber < b->changeNumber; });
    CloudZoneChanges changes;
    for (const FakeCloudServer::StoredRecord *stored : std::as_const(changed)) {
        if (stored->deleted)
            changes.deletedRecordNames.append(stored->record.recordName);
        else
            changes.changedRecords.append(materialized(*stored));
    }
    changes.token = CloudChangeToken {source->epoch, source->counter}.bytes();
    co_return changes;
}
