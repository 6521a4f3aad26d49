// The RTF reader over arbitrary bytes: it never crashes or hangs, an error
// names a place inside the input, and whatever it reads is a well-formed
// document that the writer writes and the reader reads back equal, and that
// the HTML writer writes as valid UTF-8.

#include "FuzzInput.h"

#include "rendering/HtmlWriter.h"
#include "rendering/RtfReader.h"
#include "rendering/RtfWriter.h"

#include <QStringDecoder>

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
    const QByteArray html = HtmlWriter::write(document);
    FUZZ_CHECK(html.isEmpty() == document.isEmpty());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8(html);
    FUZZ_CHECK(!utf8.hasError());
    return 0;
}
