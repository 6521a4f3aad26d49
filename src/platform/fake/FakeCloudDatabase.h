#pragma once

#include "platform/CloudDatabase.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QUuid>

#include <functional>

class FakeCloudDatabase;

// One in-memory server for several devices, with the rules of the real one:
// records keyed by (user, zone, name) with a change tag and a change number
// per zone, deletions kept as tombstones, tokens made of the zone's epoch and
// its counter, and each user seeing only their own records.
class FakeCloudServer final
{
public:
    struct StoredRecord
    {
        CloudRecord record; // assets hold no file here
        QMap<QString, QByteArray> assetBytes;
        qint64 changeNumber = 0;
        bool deleted = false;
    };
    struct Zone
    {
        QUuid epoch;
        qint64 counter = 0;
        QMap<QString, StoredRecord> records;
    };

    // The live records of a user's zone, by name, as a device would fetch them.
    QMap<QString, CloudRecord> liveRecords(const QString &user, const QString &zoneName) const;
    // Starts a new history of the zone (as when it was deleted and made
    // again): every token handed out before expires.
    void restartHistory(const QString &user, const QString &zoneName);
    bool hasSubscription(const QString &user, const QString &subscriptionId) const;
    // Writes a record (without assets) as another machine of the user would,
    // over whatever the server holds; gives it as stored.
    CloudRecord putRecord(const QString &user, CloudRecord record);

private:
    friend class FakeCloudDatabase;

    // Stores a new version under a new tag and change number and tells the
    // user's devices other than `writer`.
    void commit(const QString &user, Zone &zone, StoredRecord stored, const FakeCloudDatabase *writer);

    QHash<QString, QHash<QString, Zone>> m_zones;
    QSet<QString> m_subscriptions; // "user/id"
    QList<FakeCloudDatabase *> m_devices;
    qint64 m_nextTag = 0;
};

// One device's view of the server, for a user. Every request suspends once
// (as a real request would), so that tests can change things while it is in
// flight, and any request can be made to fail.
class FakeCloudDatabase final : public CloudDatabase
{
    Q_OBJECT

public:
    enum class Operation { AccountStatus, SaveZone, SaveSubscription, SaveRecord, DeleteRecord, FetchZoneChanges };
    // BeforeApply: the request fails and the server is unchanged.
    // AfterApply: the server applies the request but its answer is lost.
    enum class FaultTiming { BeforeApply, AfterApply };

    FakeCloudDatabase(FakeCloudServer &server, QString user, QObject *parent = nullptr);
    ~FakeCloudDatabase() override;

    QCoro::Task<CloudResult<CloudAccountStatus>> accountStatus() override;
    QCoro::Task<std::optional<CloudDatabaseError>> saveZone(QString zoneName) override;
    QCoro::Task<std::optional<CloudDatabaseError>> saveSubscription(QString subscriptionId) override;
    QCoro::Task<CloudResult<CloudRecord>> saveRecord(CloudRecord record) override;
    // Record by record, so that faults and in-flight changes meet single
    // records; a failure other than 14 ends the batch there.
    QCoro::Task<QList<CloudResult<CloudRecord>>> saveRecords(QList<CloudRecord> records) override;
    QCoro::Task<std::optional<CloudDatabaseError>> deleteRecord(QString zoneName, QString recordName) override;
    QCoro::Task<CloudResult<CloudZoneChanges>> fetchZoneChanges(
        QString zoneName, std::optional<QByteArray> since) override;

    // The next request of that operation fails with the error; several
    // faults of one operation are used in turn.
    void failNext(Operation operation, CloudDatabaseError error, FaultTiming timing = FaultTiming::BeforeApply);
    // The account state that accountStatus() reports.
    void setAccountStatus(CloudAccountStatus status) { m_accountStatus = status; }
    // Runs while a request is in flight, before the server looks at it.
    std::function<void(Operation operation, const QString &recordName)> whileInFlight;

    // Every request in order: "account", "zone <name>", "subscription <id>",
    // "save <type> <name>", "delete <name>", "fetch <zone>".
    QStringList requests;

private:
    friend class FakeCloudServer;

    struct Fault
    {
        Operation operation;
        CloudDatabaseError error;
        FaultTiming timing;
    };

    // Suspends once and runs whileInFlight; false when the database went
    // meanwhile, so the request answers without touching it.
    QCoro::Task<bool> inFlight(Operation operation, const QString &recordName);
    std::optional<Fault> takeFault(Operation operation);
    FakeCloudServer::Zone *zone(const QString &zoneName);
    CloudRecord materialized(const FakeCloudServer::StoredRecord &stored) const;

    FakeCloudServer &m_server;
    QString m_user;
    CloudAccountStatus m_accountStatus = CloudAccountStatus::Available;
    QList<Fault> m_faults;
};
