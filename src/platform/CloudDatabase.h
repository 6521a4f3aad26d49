#pragma once

#include "platform/CloudRecord.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

// A failed request to the cloud database: the error number, the sentence
// for the user, and for a refused save the record the server holds.
struct CloudDatabaseError
{
    // The numbers callers branch on; back ends may report others.
    enum Code : int {
        InternalError = 1,
        NetworkUnavailable = 3,
        NetworkFailure = 4,
        // A delete named a record the server does not have.
        UnknownItem = 11,
        // A save carried a stale change tag, or created a record over a live
        // one; serverRecord holds the server's version.
        ServerRecordChanged = 14,
        // A fetch named a change token from another history of the zone.
        ChangeTokenExpired = 21,
        ZoneNotFound = 26,
    };

    int code = InternalError;
    QString message;
    std::optional<CloudRecord> serverRecord {};
};

template <typename T> using CloudResult = std::variant<T, CloudDatabaseError>;

// Whether the user's database can be used; the numbers are the account
// states callers know.
enum class CloudAccountStatus {
    CouldNotDetermine = 0,
    Available = 1,
    Restricted = 2,
    NoAccount = 3,
    TemporarilyUnavailable = 4
};

// What changed in a zone since a change token, in the order of the changes.
struct CloudZoneChanges
{
    QList<CloudRecord> changedRecords;
    QStringList deletedRecordNames;
    // Where the next fetch starts; opaque to callers.
    std::optional<QByteArray> token;
    // Failures of single records or of the zone; the request itself worked.
    QList<CloudDatabaseError> errors;
};

// The user's private database of records, kept in named zones. Arguments
// are taken by value: the requests are coroutines that outlive the caller's
// temporaries. Every request is answered once, on the thread that made it
// (the main thread); none blocks it. Record writes are compare-and-swap on
// the change tag, judged record by record.
class CloudDatabase : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QCoro::Task<CloudResult<CloudAccountStatus>> accountStatus() = 0;
    // Creating a zone or subscription that exists already succeeds.
    virtual QCoro::Task<std::optional<CloudDatabaseError>> saveZone(QString zoneName) = 0;
    virtual QCoro::Task<std::optional<CloudDatabaseError>> saveSubscription(QString subscriptionId) = 0;
    // Gives the record as stored, with its new change tag.
    virtual QCoro::Task<CloudResult<CloudRecord>> saveRecord(CloudRecord record) = 0;
    // Saves the records in order, each judged as saveRecord would judge it,
    // in one request, and answers for each in the same order. When the
    // request itself fails, its error is the answer of the record where it
    // struck and of every later one; those were not saved, unless, as with
    // saveRecord, the answer was lost.
    virtual QCoro::Task<QList<CloudResult<CloudRecord>>> saveRecords(QList<CloudRecord> records) = 0;
    virtual QCoro::Task<std::optional<CloudDatabaseError>> deleteRecord(QString zoneName, QString recordName) = 0;
    // Everything changed since the token; no token means every live record.
    virtual QCoro::Task<CloudResult<CloudZoneChanges>> fetchZoneChanges(
        QString zoneName, std::optional<QByteArray> since)
        = 0;

    // The way the database hears of other devices' changes was lost and is
    // not back yet: their changes arrive only with cycles that run anyway.
    bool notificationsLost() const { return m_notificationsLost; }

signals:
    // Something changed in the database through another device; carries no
    // data. After a lost connection is back, sent once, since changes may
    // have been missed meanwhile.
    void remoteNotification();
    void notificationsLostChanged();

protected:
    void setNotificationsLost(bool lost)
    {
        if (m_notificationsLost == lost)
            return;
        m_notificationsLost = lost;
        emit notificationsLostChanged();
    }

private:
    bool m_notificationsLost = false;
};
