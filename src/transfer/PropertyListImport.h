#pragma once

#include "transfer/PropertyList.h"

#include <QByteArray>
#include <QString>

// A property list read for an import: throws ImportError invalid format (with
// the given source name) for bytes that are no property list, and a parse
// error naming the file for a document refused as unsafe.
namespace PropertyListImport {

PropertyList read(const QByteArray &bytes, const QString &fileName, const QString &source);

// The array under `key` when every element of it is a dictionary.
const PropertyList::Array *dictionaryArray(const PropertyList::Dictionary &dictionary, QStringView key);

} // namespace PropertyListImport
