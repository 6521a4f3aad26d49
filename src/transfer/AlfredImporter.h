#pragma once

#include "transfer/ImportModel.h"

// Reads an Alfred snippet collection: a folder, a zip archive
// (".alfredsnippets") or one snippet JSON file. Stateless.
namespace AlfredImporter {

ImportOutcome importSnippets(const QString &path);

struct SnippetFile
{
    QList<ImportedSnippet> snippets;
    QStringList warnings;
};

// One snippet JSON document. Throws ImportError invalid format when the
// bytes are not JSON or hold no snippet object.
SnippetFile parseSnippetJSON(
    const QByteArray &bytes, const QString &keywordPrefix, const QString &keywordSuffix, const QString &collectionName);

} // namespace AlfredImporter
