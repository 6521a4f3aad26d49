#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// One copied text the clipboard history keeps. A plain value, safe to copy
// between threads. Lists identify an item by `id`; equality compares all five
// fields, so an item whose text changed under the same id is a different item.
struct ClipboardHistoryItem
{
    QUuid id;
    // Exactly what the clipboard held: not trimmed, not normalised.
    QString content;
    // When the poll saw the copy, not when the copy was made.
    QDateTime timestamp;
    // The application that was frontmost at capture.
    std::optional<QString> sourceAppBundleId {};
    std::optional<QString> sourceAppName {};

    friend bool operator==(const ClipboardHistoryItem &, const ClipboardHistoryItem &) = default;
};

size_t qHash(const ClipboardHistoryItem &item, size_t seed = 0);

// The history file's form of an item: {"id", "content", "timestamp"} and the
// two source keys only when present. "id" is upper-case hyphenated text and
// "timestamp" a number of seconds, with fraction, since 2001-01-01 00:00 UTC.
// Decoding requires the first three keys, reads a null source key as absent
// and ignores other keys; it throws JsonDecodeError on anything else.
void to_json(nlohmann::json &json, const ClipboardHistoryItem &item);
void from_json(const nlohmann::json &json, ClipboardHistoryItem &item);

// The files' form of a timestamp: seconds, with fraction, since 2001-01-01
// 00:00 UTC. Reading throws JsonDecodeError beyond any date QDateTime holds.
namespace ClipboardHistoryTime {
double toReferenceSeconds(const QDateTime &dateTime);
QDateTime fromReferenceSeconds(double seconds);
} // namespace ClipboardHistoryTime

namespace ClipboardHistoryPayload {

// The plaintext that the history file seals: a compact JSON array of the
// items, newest first ("[]" when empty).
QByteArray encode(const QList<ClipboardHistoryItem> &items);
// Throws JsonDecodeError when the bytes are not such an array; one element
// that fails to decode fails the whole payload.
QList<ClipboardHistoryItem> decode(const QByteArray &bytes);

} // namespace ClipboardHistoryPayload
