// Zip archives: entries come out within the size limits with safe names, or
// the reader refuses the archive with a parse error.

#include "FuzzInput.h"

#include "transfer/ImportError.h"
#include "transfer/SimpleZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        qint64 total = 0;
        for (const auto &entry : SimpleZipReader::entries(bytes)) {
            FUZZ_CHECK(entry.data.size() <= SimpleZipReader::maxEntryBytes);
            const QString name = QString(entry.fileName).replace(u'\\', u'/');
            FUZZ_CHECK(!name.startsWith(u'/') && !name.split(u'/').contains(QStringLiteral("..")));
            total += entry.data.size();
        }
        FUZZ_CHECK(total <= SimpleZipReader::maxTotalBytes);
    } catch (const ImportError &error) {
        FUZZ_CHECK(error.kind == ImportError::Kind::ParseError);
    }
    return 0;
}
