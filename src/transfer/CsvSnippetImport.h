#pragma once

#include "transfer/ImportModel.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>

// The comma-separated snippet import that TextExpander and TypeIt4Me files
// share: abbreviation, content and an optional label per record, ungrouped.
// A header row that names its columns (as our own export's does) places
// them and may add group and enabled columns; a first record that only
// starts with a header word is skipped.
namespace CsvSnippetImport {

struct Options
{
    QSet<QString> headerKeywords; // lower-case
    ImportSourceType sourceType;
    std::function<QString(const QString &)> convert;
};

// Throws ImportError when the bytes are not UTF-8.
ImportResult importCSV(const QByteArray &bytes, const QString &fileName, const Options &options);

} // namespace CsvSnippetImport
