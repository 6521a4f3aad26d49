#pragma once

#include "transfer/PropertyList.h"

#include <QByteArray>
#include <QString>

#include <variant>

// Why bytes were not accepted as a property list. `unsafe` marks a document
// refused for its shape (nesting, expansion, cycles, entity declarations)
// rather than for being no property list at all.
struct PropertyListReadError
{
    bool unsafe = false;
    QString detail;
    bool tooManyValues = false; // more values than an import takes
    bool tooManyCharacters = false; // more text than an import takes
    bool notUtf8 = false; // an XML document meant as UTF-8 whose bytes are not
};

// Reads XML ("<plist>") and binary ("bplist00") property lists. Nesting is
// bounded, every use of a shared binary object counts towards the node and
// character limits, and XML documents that declare entities are refused.
namespace PropertyListReader {

using Result = std::variant<PropertyList, PropertyListReadError>;

Result read(const QByteArray &bytes);
Result readXml(const QByteArray &bytes);
Result readBinary(const QByteArray &bytes);

} // namespace PropertyListReader
