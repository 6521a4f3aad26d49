#pragma once

#include "model/Snippet.h"
#include "model/SnippetGroup.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reads our own JSON export record by record: each element of "groups" and
// "snippets" is built, decoded and let go before the next, so that the file
// costs the memory of its records, not of a tree of every value in it. The
// other keys of the root are passed over. Throws ImportError: the size
// refusals (the values of one record, the characters of the texts of the
// whole file, keys not counted, and the records of the file), the nesting refusal, and invalid format (source
// "Verbatix") when the bytes are not an export document; a record that does not decode costs only itself and is named
// in `warnings`.
namespace VerbatixExportReader {

struct Records
{
    QList<SnippetGroup> groups;
    QList<Snippet> snippets;
    QStringList warnings;
};

Records read(const QByteArray &bytes, const QString &fileName);

} // namespace VerbatixExportReader
