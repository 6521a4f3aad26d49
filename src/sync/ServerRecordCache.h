#pragma once

#include "platform/CloudRecord.h"

#include <QHash>
#include <QStringList>

// The last record the server returned for each record name, the starting
// point of the next upload of that name (it carries the server's change
// tag). At most `limit` names; the least recently stored goes first, reads
// do not count. Memory only.
struct ServerRecordCache
{
    QHash<QString, CloudRecord> records;
    QStringList order;
    qsizetype limit = 1000;

    void store(const CloudRecord &record, const QString &recordName);
    void remove(const QString &recordName);
    void clear();
};
