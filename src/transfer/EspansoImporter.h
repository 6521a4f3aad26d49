#pragma once

#include "transfer/ImportModel.h"

// Reads one Espanso match file (YAML) into a single group, named after the
// file, or after the package for a package's "package.yml". Stateless.
namespace EspansoImporter {

ImportOutcome importSnippets(const QString &path);
ImportResult parse(
    const QByteArray &utf8, const QString &fileName, const std::optional<QString> &packageName = std::nullopt);

} // namespace EspansoImporter
