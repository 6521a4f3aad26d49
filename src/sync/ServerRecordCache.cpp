#include "sync/ServerRecordCache.h"

#include <algorithm>

void ServerRecordCache::store(const CloudRecord &given, const QString &recordName)
{
    // Uploads replace or remove the asset anyway; keeping it would keep a
    // downloaded image file on disk for as long as the record stays here.
    if (tags.value(recordName) != given.changeTag) {
        tags.insert(recordName, given.changeTag);
        tagsChanged = true;
    }
    const auto isAsset = [](const CloudValue &value) { return std::holds_alternative<CloudAsset>(value); };
    CloudRecord record = given;
    // Checked first: removing from a shared copy would copy every field.
    if (std::any_of(record.fields.cbegin(), record.fields.cend(), isAsset))
        record.fields.removeIf([&](const auto &field) { return isAsset(field.value()); });
    if (records.contains(recordName)) {
        if (!order.isEmpty() && order.last() == recordName) {
            records.insert(recordName, record);
            return;
        }
        order.removeAll(recordName);
    }
    records.insert(recordName, record);
    order.append(recordName);
    while (order.size() > limit)
        records.remove(order.takeFirst());
}

void ServerRecordCache::remove(const QString &recordName)
{
    tagsChanged = tags.remove(recordName) || tagsChanged;
    records.remove(recordName);
    order.removeAll(recordName);
}

void ServerRecordCache::clear()
{
    tagsChanged = tagsChanged || !tags.isEmpty();
    tags.clear();
    records.clear();
    order.clear();
}
