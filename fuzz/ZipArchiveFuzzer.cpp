// Zip archives: entries come out within the size limits, an entry that
// cannot be read is only skipped with a sentence, or the reader refuses the
// archive with a parse error or a refusal by its number of entries. Entry
// names are labels, never paths on disk.

#include "FuzzInput.h"

#include "transfer/ImportError.h"
#include "transfer/SimpleZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const SimpleZipReader::Contents contents = SimpleZipReader::read(bytes);
        qint64 total = 0;
        for (const auto &entry : contents.entries) {
            FUZZ_CHECK(entry.data.size() <= SimpleZipReader::maxEntryBytes);
            total += entry.data.size();
        }
        FUZZ_CHECK(total <= SimpleZipReader::maxTotalBytes);
        for (const SimpleZipReader::SkippedEntry &skipped : contents.skipped)
            FUZZ_CHECK(!skipped.reason.isEmpty());
    } catch (const ImportError &error) {
        FUZZ_CHECK(error.kind == ImportError::Kind::ParseError || error.kind == ImportError::Kind::Refused);
    }
    return 0;
}
