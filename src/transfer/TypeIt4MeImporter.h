#pragma once

#include "transfer/ImportModel.h"

#include <QString>

// Reads a TypeIt4Me library: tab-separated text, a property list of sets or
// entries, or CSV. Stateless.
namespace TypeIt4MeImporter {

ImportOutcome importSnippets(const QString &path);

ImportResult parseText(const QByteArray &bytes, const QString &fileName);
ImportResult parsePropertyList(const PropertyList &root, const QString &fileName);

} // namespace TypeIt4MeImporter
