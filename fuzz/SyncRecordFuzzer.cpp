// Record decoding on any bytes: the stored form of a record's fields as the
// database back end reads it, then the snippet and group readers on the
// result. Each must give a value or none, never crash or hang.

#include "FuzzInput.h"

#include "platform/CloudRecordCodec.h"
#include "sync/SyncRecordMapping.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Assets stay in memory: no files are written while fuzzing.
    const auto fields = CloudRecordCodec::decode(bytes, [](const QByteArray &) { return CloudAsset {}; });
    if (!fields)
        return 0;
    const QDateTime now(QDate(2025, 1, 31), QTime(9, 0), QTimeZone::utc());
    const CloudRecord record {
        SyncRecordMapping::snippetRecordType, QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"), {}, {}, *fields};
    (void)SyncRecordMapping::decodeSnippet(record, std::nullopt, now);
    (void)SyncRecordMapping::decodeGroup(record, now);
    (void)SyncRecordMapping::losingEdit(record, now);
    // What was read is written and read back unchanged (assets aside: they
    // have no file here).
    CloudRecord::Fields withoutAssets = *fields;
    withoutAssets.removeIf([](const auto &field) { return std::holds_alternative<CloudAsset>(field.value()); });
    const std::optional<QByteArray> written = CloudRecordCodec::encode(withoutAssets);
    FUZZ_CHECK(written);
    FUZZ_CHECK(CloudRecordCodec::decode(*written, [](const QByteArray &) { return CloudAsset {}; }) == withoutAssets);
    return 0;
}
