// The RTF reader over arbitrary bytes: it never crashes or hangs, an error
// names a place inside the input, and whatever it reads is a well-formed
// document that the writer writes and the reader reads back equal.

#include "FuzzInput.h"

#include "rendering/RtfReader.h"
#include "rendering/RtfWriter.h"

namespace {

void checkRuns(const RichText &document)
{
    qsizetype covered = 0;
    for (const RichTextRun &run : document.runs()) {
        FUZZ_CHECK(run.start == covered && run.length > 0);
        covered += run.length;
    }
    FUZZ_CHECK(covered == document.text().size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto result = RtfReader::read(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (const auto *failure = std::get_if<RtfReadError>(&result)) {
        FUZZ_CHECK(!failure->message.isEmpty());
        FUZZ_CHECK(failure->offset >= 0 && failure->offset <= qsizetype(size));
        return 0;
    }
    const RichText document = std::get<RichText>(result).normalized();
    checkRuns(document);
    const auto again = RtfReader::read(RtfWriter::write(document));
    FUZZ_CHECK(std::holds_alternative<RichText>(again) && std::get<RichText>(again) == document);
    return 0;
}
