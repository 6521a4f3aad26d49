#pragma once

#include "platform/CloudRecord.h"

#include <QByteArray>

#include <functional>
#include <optional>

// The fields of a record as one compact JSON object, for back ends that keep
// records as bytes: each field name maps to {"t": kind, "v": value} with the
// kinds "s" (text), "l" (list of texts), "i" (64-bit integer), "b" (Boolean),
// "d" (date, milliseconds since 1970 UTC), "y" (bytes, Base64) and
// "a" (asset bytes, Base64). Dates keep their milliseconds.
namespace CloudRecordCodec {

// None when an asset file cannot be read. Reads files: not for the main thread.
std::optional<QByteArray> encode(const CloudRecord::Fields &fields);
// None for bytes that are not such an object, whole and well formed.
// `storeAsset` turns asset bytes into an asset (usually a downloaded file).
std::optional<CloudRecord::Fields> decode(
    const QByteArray &bytes, const std::function<CloudAsset(const QByteArray &)> &storeAsset);

} // namespace CloudRecordCodec
