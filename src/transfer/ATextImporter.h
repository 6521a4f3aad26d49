#pragma once

#include "transfer/ImportModel.h"

// Reads an aText export, JSON or CSV. Stateless.
namespace ATextImporter {

ImportOutcome importSnippets(const QString &path);
ImportResult parseJSON(const QByteArray &bytes, const QString &fileName);
ImportResult parseCSV(const QByteArray &bytes, const QString &fileName);

} // namespace ATextImporter
