#include "transfer/ATextImporter.h"

#include "base/UnicodeText.h"
#include "model/Snippet.h"
#include "transfer/CsvColumns.h"
#include "transfer/CsvRecords.h"
#include "transfer/GroupBuckets.h"
#include "transfer/ImportFile.h"
#include "transfer/ImportJson.h"
#include "transfer/ImportMacroConverter.h"
#include "transfer/TextDecoding.h"

#include <QFileInfo>

namespace ATextImporter {
namespace {

const QString source = QStringLiteral("aText");

std::optional<ImportedSnippet> snippetFrom(const Json &object, const std::optional<QString> &groupName)
{
    const auto abbreviation = ImportJson::firstString(
        object, {QStringLiteral("abbreviation"), QStringLiteral("shortcut"), QStringLiteral("keyword")});
    const auto content = ImportJson::firstString(object,
        {QStringLiteral("content"), QStringLiteral("phrase"), QStringLiteral("text"), QStringLiteral("snippet")});
    if (!abbreviation || !content)
        return std::nullopt;
    const QString trimmed = UnicodeText::trimmedWhitespace(*abbreviation);
    if (!Snippet::isValidAbbreviation(trimmed))
        return std::nullopt;
    const auto label = ImportJson::firstString(
        object, {QStringLiteral("label"), QStringLiteral("description"), QStringLiteral("name")});
    const auto ownGroup = ImportJson::firstString(object, {QStringLiteral("group")});
    return ImportedSnippet {QUuid::createUuid(), trimmed, ImportMacroConverter::convertAText(*content),
        label && !label->isEmpty() ? *label : trimmed, ownGroup ? ownGroup : groupName,
        ImportJson::enabledFlag(object, "enabled")};
}

QString invalidEntry(size_t index)
{
    return QStringLiteral("aText item #%1: Skipped invalid entry").arg(index + 1);
}

// The cell, trimmed and without the formula guard, when the column exists,
// the row reaches it and it is not blank.
std::optional<QString> optionalCell(const QStringList &row, std::optional<qsizetype> column)
{
    const auto cell = CsvColumns::cell(row, column);
    QString text = UnicodeText::trimmedWhitespace(CsvRecords::unguardedField(cell.value_or(QString())));
    return text.isEmpty() ? std::nullopt : std::optional<QString>(std::move(text));
}

} // namespace

ImportResult parseJSON(const QByteArray &bytes, const QString &fileName)
{
    const Json document = ImportJson::document(bytes, fileName, true, source);
    ImportResult result;
    if (ImportJson::isObjectArray(document)) {
        GroupBuckets buckets;
        for (size_t index = 0; index < document.size(); ++index) {
            auto snippet = snippetFrom(document[index], std::nullopt);
            if (!snippet)
                result.warnings.append(invalidEntry(index));
            else if (snippet->groupName && !snippet->groupName->isEmpty())
                buckets.add(*snippet->groupName, std::move(*snippet));
            else
                result.ungroupedSnippets.append(std::move(*snippet));
        }
        result.groups = buckets.takeGroups();
    } else if (document.is_object()) {
        if (const Json *groups = ImportJson::objectArray(document, "groups")) {
            for (const auto &object : *groups) {
                ImportedGroup group {QUuid::createUuid(),
                    ImportJson::firstString(object, {QStringLiteral("name"), QStringLiteral("title")})
                        .value_or(QStringLiteral("aText Group")),
                    {}, std::nullopt};
                const Json *members = ImportJson::objectArray(object, "snippets");
                if (!members)
                    members = ImportJson::objectArray(object, "items");
                for (const auto &member : members ? *members : Json::array()) {
                    if (auto snippet = snippetFrom(member, group.name))
                        group.snippets.append(std::move(*snippet));
                }
                if (!group.snippets.isEmpty())
                    result.groups.append(std::move(group));
            }
        }
        const Json *list = nullptr;
        for (const char *key : {"snippets", "items", "data"}) {
            if ((list = ImportJson::objectArray(document, key)))
                break;
        }
        for (size_t index = 0; list && index < list->size(); ++index) {
            if (auto snippet = snippetFrom((*list)[index], std::nullopt))
                result.ungroupedSnippets.append(std::move(*snippet));
            else
                result.warnings.append(invalidEntry(index));
        }
    } else {
        throw ImportError::invalidFormat(source);
    }
    if (result.groups.isEmpty() && result.ungroupedSnippets.isEmpty())
        throw ImportError::invalidFormat(source);
    result.importSource = ImportModel::sourceOf(ImportSourceType::ATextJSON, fileName);
    return result;
}

ImportResult parseCSV(const QByteArray &bytes, const QString &fileName)
{
    std::optional<QString> text = TextDecoding::decodeTextFile(bytes);
    if (!text)
        throw ImportError::notUtf8(fileName);
    // The records hold copies: the text, as large again as the file, goes
    // once they are read.
    const QList<QStringList> rows = CsvRecords::parse(*std::exchange(text, std::nullopt));
    if (rows.isEmpty())
        throw ImportError::invalidFormat(source);
    const auto header = CsvColumns::fromHeader(rows.first());
    // Without a header: abbreviation, content, label, group.
    const CsvColumns columns = header.value_or(CsvColumns {0, 1, 2, 3, std::nullopt});
    ImportResult result;
    GroupBuckets buckets;
    for (qsizetype index = header ? 1 : 0; index < rows.size(); ++index) {
        const QStringList &row = rows[index];
        const QString number = QStringLiteral("Row %1: ").arg(index + 1);
        if (std::all_of(row.cbegin(), row.cend(),
                [](const QString &cell) { return UnicodeText::trimmedWhitespace(cell).isEmpty(); }))
            continue;
        if (row.size() <= qMax(columns.abbreviation, columns.content)) {
            result.warnings.append(number + QStringLiteral("Skipped row with insufficient columns"));
            continue;
        }
        // Kept as written: a trailing space can be part of the abbreviation.
        const QString abbreviation = CsvRecords::unguardedField(row[columns.abbreviation]);
        if (!Snippet::isValidAbbreviation(abbreviation)) {
            result.warnings.append(number + QStringLiteral("Skipped invalid abbreviation '")
                + UnicodeText::trimmedWhitespace(abbreviation) + u'\'');
            continue;
        }
        const auto group = optionalCell(row, columns.group);
        const bool enabled = UnicodeText::toLower(optionalCell(row, columns.enabled).value_or(QString())) != u"false";
        const QString content = CsvRecords::unguardedField(row[columns.content]);
        ImportedSnippet snippet {QUuid::createUuid(), abbreviation,
            columns.isOurExport ? content : ImportMacroConverter::convertAText(content),
            optionalCell(row, columns.label).value_or(abbreviation), group, enabled};
        if (group)
            buckets.add(*group, std::move(snippet));
        else
            result.ungroupedSnippets.append(std::move(snippet));
    }
    buckets.finish(result, source);
    result.importSource = ImportModel::sourceOf(ImportSourceType::ATextCSV, fileName);
    return result;
}

ImportOutcome importSnippets(const QString &path)
{
    return ImportModel::capture([&] {
        const QFileInfo info(path);
        const QByteArray bytes = ImportFile::read(path);
        const QString extension = info.suffix().toLower();
        if (extension == u"json")
            return parseJSON(bytes, info.fileName());
        if (extension == u"csv")
            return parseCSV(bytes, info.fileName());
        if (ImportJson::parse(bytes, info.fileName(), true))
            return parseJSON(bytes, info.fileName());
        return parseCSV(bytes, info.fileName());
    });
}

} // namespace ATextImporter
