// The change tags file's reader on any bytes: it must give the tags it can
// read, never crash, hang or read out of bounds, and what it read must be
// written and read back the same.

#include "FuzzInput.h"

#include "sync/SyncChangeTags.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const SyncChangeTags::Known read = SyncChangeTags::fromJson(bytes);
    FUZZ_CHECK(SyncChangeTags::fromJson(SyncChangeTags::toJson(read)) == read);
    return 0;
}
