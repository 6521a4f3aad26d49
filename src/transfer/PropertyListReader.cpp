#include "transfer/PropertyListReader.h"

namespace PropertyListReader {

Result read(const QByteArray &bytes)
{
    if (bytes.startsWith("bplist00"))
        return readBinary(bytes);
    return readXml(bytes);
}

} // namespace PropertyListReader
