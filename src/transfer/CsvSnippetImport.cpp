#include "transfer/CsvSnippetImport.h"

#include "base/UnicodeText.h"
#include "model/Snippet.h"
#include "transfer/CsvColumns.h"
#include "transfer/CsvRecords.h"
#include "transfer/GroupBuckets.h"
#include "transfer/TextDecoding.h"

namespace CsvSnippetImport {
namespace {

QString trimmedSpacesAndTabs(QString text)
{
    while (text.startsWith(u' ') || text.startsWith(u'\t'))
        text.remove(0, 1);
    while (text.endsWith(u' ') || text.endsWith(u'\t'))
        text.chop(1);
    return text;
}

} // namespace

ImportResult importCSV(const QByteArray &bytes, const QString &fileName, const Options &options)
{
    // Read as every delimited-text import reads: a NUL byte is no UTF-8 text.
    std::optional<QString> text = TextDecoding::decodeTextFile(bytes);
    if (!text)
        throw ImportError::notUtf8(fileName);
    ImportResult result;
    // The records hold copies: the text, as large again as the file, goes
    // once they are read.
    const QList<QStringList> records = CsvRecords::parse(*std::exchange(text, std::nullopt));
    // Without a header naming them: abbreviation, content, label.
    CsvColumns columns {0, 1, 2, std::nullopt, std::nullopt};
    qsizetype firstRecord = 0;
    if (!records.isEmpty()) {
        if (const auto named = CsvColumns::fromHeader(records.first())) {
            columns = *named;
            firstRecord = 1;
        } else if (options.headerKeywords.contains(
                       UnicodeText::toLower(trimmedSpacesAndTabs(records.first().first())))) {
            firstRecord = 1;
        }
    }
    GroupBuckets buckets;
    for (qsizetype index = firstRecord; index < records.size(); ++index) {
        const QStringList &record = records[index];
        const QString line = QStringLiteral("Line %1: ").arg(index + 1);
        if (std::all_of(record.cbegin(), record.cend(), [](const QString &field) { return field.isEmpty(); }))
            continue;
        if (record.size() < 2 || record.size() <= qMax(columns.abbreviation, columns.content)) {
            result.errors.append(line + QStringLiteral("Invalid format, expected at least 2 columns"));
            continue;
        }
        const QString abbreviation = CsvRecords::unguardedField(record[columns.abbreviation]);
        if (!Snippet::isValidAbbreviation(abbreviation)) {
            result.warnings.append(line + QStringLiteral("Skipped snippet with ")
                + (abbreviation.isEmpty() ? QStringLiteral("empty abbreviation")
                                          : QStringLiteral("invalid abbreviation")));
            continue;
        }
        ImportedSnippet snippet;
        snippet.abbreviation = abbreviation;
        const QString content = CsvRecords::unguardedField(record[columns.content]);
        snippet.content = columns.isOurExport ? content : options.convert(content);
        if (const auto label = CsvColumns::cell(record, columns.label))
            snippet.label = CsvRecords::unguardedField(*label);
        if (const auto enabled = CsvColumns::cell(record, columns.enabled))
            snippet.isEnabled = UnicodeText::toLower(UnicodeText::trimmedWhitespace(*enabled)) != u"false";
        const QString group = CsvRecords::unguardedField(CsvColumns::cell(record, columns.group).value_or(QString()));
        snippet.groupName = group.isEmpty() ? std::nullopt : std::optional<QString>(group);
        if (snippet.groupName)
            buckets.add(group, std::move(snippet));
        else
            result.ungroupedSnippets.append(std::move(snippet));
    }
    result.groups = buckets.takeGroups();
    result.importSource = ImportModel::sourceOf(options.sourceType, fileName);
    return result;
}

} // namespace CsvSnippetImport
