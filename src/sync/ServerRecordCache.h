#pragma once

#include "platform/CloudRecord.h"

#include <QHash>
#include <QStringList>

// The last record the server returned for each record name, the starting
// point of the next upload of that name (it carries the server's change
// tag). At most `limit` names; the least recently stored goes first, reads
// do not count. Beside them, the change tag of every name, without limit,
// which the service keeps on disk: after a restart an upload still carries
// the tag it was built on, instead of meeting its own last save as a conflict.
struct ServerRecordCache
{
    QHash<QString, CloudRecord> records;
    QStringList order;
    qsizetype limit = 1000;
    QHash<QString, QString> tags;
    // The tags changed since the service last wrote them.
    bool tagsChanged = false;

    void store(const CloudRecord &record, const QString &recordName);
    void remove(const QString &recordName);
    void clear();
};
