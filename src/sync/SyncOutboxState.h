#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <variant>

// The local changes that still have to reach the server: ids to upload and
// ids whose server record must go, each with the generation of its latest
// enqueue. An id stands in at most one of the two maps.
struct SyncOutboxState
{
    QHash<QUuid, quint64> changes;
    QHash<QUuid, quint64> deletions;
    // The generation most recently handed out; 0 before the first.
    quint64 nextGeneration = 0;

    bool operator==(const SyncOutboxState &) const = default;

    // The generation after `generation`: one more, except that the largest
    // value is followed by 1, so 0 is never handed out.
    static quint64 generationAfter(quint64 generation);

    // One compact JSON object with sorted keys: "changes" and "deletions"
    // map upper-case UUID texts to integers, "nextGeneration" an integer.
    QByteArray toJson() const;
    // All three keys are required; a key that is not a UUID, or a number
    // that is not a 64-bit unsigned integer, makes the whole text unreadable.
    static std::variant<SyncOutboxState, QString> fromJson(const QByteArray &bytes);
    // The same object as a value, for files that keep the state inside their own.
    nlohmann::json toJsonValue() const;
    static std::variant<SyncOutboxState, QString> fromJsonValue(const nlohmann::json &object);
};
