// The importers' top-level readers over one file's bytes: CSV (TextExpander,
// TypeIt4Me and aText flavours), TypeIt4Me text, and the JSON of Raycast,
// aText, Alfred and our own export. Each gives a result or an import error.

#include "FuzzInput.h"

#include "transfer/ATextImporter.h"
#include "transfer/AlfredImporter.h"
#include "transfer/CsvSnippetImport.h"
#include "transfer/RaycastImporter.h"
#include "transfer/TEMacroConverter.h"
#include "transfer/TypeIt4MeImporter.h"
#include "transfer/VerbatixJsonImporter.h"

namespace {

template <typename Read> void survive(Read read)
{
    try {
        read();
    } catch (const ImportError &) { }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = QStringLiteral("import");
    survive([&] {
        CsvSnippetImport::importCSV(bytes, name,
            {{QStringLiteral("abbreviation")}, ImportSourceType::TextExpanderCSV, TEMacroConverter::convert});
    });
    survive([&] { TypeIt4MeImporter::parseText(bytes, name); });
    survive([&] { ATextImporter::parseCSV(bytes, name); });
    survive([&] { ATextImporter::parseJSON(bytes, name); });
    survive([&] { RaycastImporter::parse(bytes, name); });
    survive([&] { AlfredImporter::parseSnippetJSON(bytes, QStringLiteral("!"), QString(), name); });
    survive([&] { VerbatixJsonImporter::parse(bytes, name); });
    return 0;
}
