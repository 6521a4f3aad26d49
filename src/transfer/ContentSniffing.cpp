#include "transfer/ContentSniffing.h"

#include "transfer/PropertyListReader.h"
#include "transfer/TextDecoding.h"

SniffedContent sniffContent(const QByteArray &bytes)
{
    if (bytes.startsWith("bplist") || std::holds_alternative<PropertyList>(PropertyListReader::read(bytes)))
        return SniffedContent::PropertyList;
    const auto text = TextDecoding::decodeUtf8(bytes);
    if (!text)
        return SniffedContent::Other;
    QStringView trimmed(*text);
    while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
        trimmed = trimmed.mid(1);
    if (trimmed.startsWith(u"<?xml") || trimmed.startsWith(u"<plist"))
        return SniffedContent::PropertyListText;
    if (!text->contains(u'\n'))
        return SniffedContent::Other;
    if (text->contains(u','))
        return SniffedContent::CommaSeparated;
    return text->contains(u'\t') ? SniffedContent::TabSeparated : SniffedContent::Other;
}
