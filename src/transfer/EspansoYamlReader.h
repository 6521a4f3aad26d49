#pragma once

#include "transfer/RawEspansoMatch.h"

#include <QByteArray>
#include <QList>

// Reads the match list of an Espanso match file: the items under a top-level
// "matches" key, or the items of a document that is only a list. Scalars stay
// text, whatever YAML would resolve them to ("true", "~", "12" included).
// Throws an ImportError parse error naming the file for text that is not
// YAML, for nesting deeper than the import limit and for aliases that expand
// past it.
namespace EspansoYamlReader {

QList<RawEspansoMatch> parseMatches(const QByteArray &utf8, const QString &fileName);

} // namespace EspansoYamlReader
