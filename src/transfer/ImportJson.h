#pragma once

#include "base/Json.h"
#include "transfer/BoundedJsonBuilder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// JSON as the importers read it.
namespace ImportJson {

// The document, or none when the bytes are not JSON or `containersOnly` is
// set and the top level is not an object or array. Throws an ImportError
// while reading: a parse error naming the file when the document nests
// deeper than the import limit, the size refusals when it holds more values
// or more characters of text than an import takes.
std::optional<Json> parse(const QByteArray &bytes, const QString &fileName, bool containersOnly);
// Throws the refusal `parse` throws for a builder's stop; returns for a
// stop that is no refusal (the bytes are not JSON, or nothing stopped).
void refuseWhenBounded(BoundedJsonBuilder::Stop stop, const QString &fileName);
// The document as `parse` reads it; throws when there is none: the
// not-UTF-8 error for bytes that are not UTF-8, else invalid format for
// `source`.
Json document(const QByteArray &bytes, const QString &fileName, bool containersOnly, const QString &source);

// The first key, in order, whose value is a string.
std::optional<QString> firstString(const Json &object, const QStringList &keys);
// A JSON Boolean under the key, else true.
bool enabledFlag(const Json &object, const char *key);
// Whether the value is an array whose every element is an object.
bool isObjectArray(const Json &value);
// The value under the key when it is an array of objects.
const Json *objectArray(const Json &object, const char *key);

} // namespace ImportJson
