#pragma once

#include "transfer/ImportModel.h"

// Reads one Espanso match file (YAML) into a single group. Stateless.
namespace EspansoImporter {

ImportOutcome importSnippets(const QString &path);
ImportResult parse(const QByteArray &utf8, const QString &fileName);

} // namespace EspansoImporter
