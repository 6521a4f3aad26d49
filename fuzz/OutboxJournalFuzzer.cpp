// The outbox journal's readers on any bytes, as the whole file and as its
// log: each must give a state or an error, never crash, hang or read out of
// bounds.

#include "FuzzInput.h"

#include "sync/SyncOutboxEntry.h"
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

    // A readable log replays to the same state a second time.
    SyncOutboxState replayed;
    if (!SyncOutboxEntry::replay(bytes, replayed)) {
        SyncOutboxState twice = replayed;
        FUZZ_CHECK(!SyncOutboxEntry::replay(bytes, twice) && twice == replayed);
    }
    // A readable line is written and read back as the same entry.
    const auto entry = SyncOutboxEntry::fromLine(bytes);
    if (const auto *line = std::get_if<SyncOutboxEntry>(&entry)) {
        const auto again = SyncOutboxEntry::fromLine(line->toLine().chopped(1));
        FUZZ_CHECK(std::holds_alternative<SyncOutboxEntry>(again) && std::get<SyncOutboxEntry>(again) == *line);
    }
    return 0;
}
