#pragma once

#include "transfer/PropertyList.h"

#include <QByteArray>

// Writes an XML property list (version 1.0, tab-indented, UTF-8).
namespace PropertyListWriter {

struct Output
{
    QByteArray bytes;
    // Characters left out of strings and keys because XML 1.0 cannot hold
    // them (most C0 controls, unpaired surrogates, U+FFFE and U+FFFF).
    qsizetype droppedCharacters = 0;
};

Output writeXml(const PropertyList &root);

} // namespace PropertyListWriter
