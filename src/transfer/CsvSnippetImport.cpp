#include "transfer/CsvSnippetImport.h"

#include "base/UnicodeText.h"
#include "model/Snippet.h"
#include "transfer/CsvRecords.h"
#include "transfer/TextDecoding.h"

namespace CsvSnippetImport {

ImportResult importCSV(const QByteArray &bytes, const QString &fileName, const Options &options)
{
    std::optional<QString> text = TextDecoding::decodeUtf8(bytes);
    if (!text)
        throw ImportError::fileUnreadable(fileName, QStringLiteral("The text is not UTF-8."));
    if (text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    ImportResult result;
    const QList<QStringList> records = CsvRecords::parse(*text);
    for (qsizetype index = 0; index < records.size(); ++index) {
        const QStringList &record = records[index];
        const QString line = QStringLiteral("Line %1: ").arg(index + 1);
        if (std::all_of(record.cbegin(), record.cend(), [](const QString &field) { return field.isEmpty(); }))
            continue;
        if (index == 0) {
            QString first = record.first();
            while (first.startsWith(u' ') || first.startsWith(u'\t'))
                first.remove(0, 1);
            while (first.endsWith(u' ') || first.endsWith(u'\t'))
                first.chop(1);
            if (options.headerKeywords.contains(UnicodeText::toLower(first)))
                continue;
        }
        if (record.size() < 2) {
            result.errors.append(line + QStringLiteral("Invalid format, expected at least 2 columns"));
            continue;
        }
        if (!Snippet::isValidAbbreviation(record[0])) {
            result.warnings.append(line + QStringLiteral("Skipped snippet with ")
                + (record[0].isEmpty() ? QStringLiteral("empty abbreviation")
                                       : QStringLiteral("invalid abbreviation")));
            continue;
        }
        ImportedSnippet snippet;
        snippet.abbreviation = record[0];
        snippet.content = options.convert(record[1]);
        if (record.size() >= 3)
            snippet.label = record[2];
        result.ungroupedSnippets.append(std::move(snippet));
    }
    result.importSource = ImportModel::sourceOf(options.sourceType, fileName);
    return result;
}

} // namespace CsvSnippetImport
