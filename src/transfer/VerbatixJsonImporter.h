#pragma once

#include "transfer/ImportModel.h"

// Reads our own JSON export back: every group and snippet with all that the
// export wrote (content types, trigger modes, nesting, images, ...), each as
// its whole record. Stateless.
namespace VerbatixJsonImporter {

ImportOutcome importSnippets(const QString &path);
// Throws ImportError invalid format (source "Verbatix") when the bytes are
// not an export document or hold no snippet that can be read.
ImportResult parse(const QByteArray &bytes, const QString &fileName);

} // namespace VerbatixJsonImporter
