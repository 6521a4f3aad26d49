#pragma once

#include "transfer/RawEspansoMatch.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reads the match list of an Espanso match file: the items under a top-level
// "matches" key, or the items of a document that is only a list. Scalars stay
// text, whatever YAML would resolve them to ("true", "~", "12" included).
// Throws an ImportError parse error naming the file for text that is not
// YAML, for nesting deeper than the import limit and for aliases that expand
// past it.
namespace EspansoYamlReader {

QList<RawEspansoMatch> parseMatches(const QByteArray &utf8, const QString &fileName);

// A text value of the document's top-level mapping, such as a package
// manifest's "name"; none when absent or not text. Throws as parseMatches.
std::optional<QString> topLevelText(const QByteArray &utf8, const QString &fileName, QStringView key);

} // namespace EspansoYamlReader
