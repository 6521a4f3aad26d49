#pragma once

#include "transfer/ImportModel.h"

// Reads a Raycast snippet export (JSON). Stateless.
namespace RaycastImporter {

ImportOutcome importSnippets(const QString &path);
ImportResult parse(const QByteArray &bytes, const QString &fileName);

} // namespace RaycastImporter
