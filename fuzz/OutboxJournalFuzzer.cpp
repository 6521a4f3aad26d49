// The outbox journal reader on any bytes: it must give a state or an error,
// never crash, hang or read out of bounds.

#include "FuzzInput.h"

#include "sync/SyncOutboxState.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto read = SyncOutboxState::fromJson(bytes);
    // What was read is written and read back as the same state.
    if (const auto *state = std::get_if<SyncOutboxState>(&read)) {
        const auto again = SyncOutboxState::fromJson(state->toJson());
        FUZZ_CHECK(std::holds_alternative<SyncOutboxState>(again) && std::get<SyncOutboxState>(again) == *state);
    }
    return 0;
}
