// Espanso match files through the YAML reader and the importer: any bytes
// either give matches or a parse error or a refusal by size, never a crash,
// a hang on aliases or a deep recursion. The bytes also stand for a regular
// expression whose ending the importer reads.

#include "FuzzInput.h"

#include "transfer/EspansoImporter.h"
#include "transfer/EspansoYamlReader.h"
#include "transfer/RegexEnding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        for (const auto &match : EspansoYamlReader::parseMatches(bytes, QStringLiteral("match.yml")))
            FUZZ_CHECK(!match.triggers.contains(QString()));
    } catch (const ImportError &error) {
        FUZZ_CHECK(error.kind == ImportError::Kind::ParseError || error.kind == ImportError::Kind::Refused);
    }
    try {
        const ImportResult result = EspansoImporter::parse(bytes, QStringLiteral("match.yml"));
        FUZZ_CHECK(result.totalSnippetCount() > 0);
    } catch (const ImportError &) { }
    RegexEnding::endsInDelimiter(QString::fromUtf8(bytes));
    return 0;
}
