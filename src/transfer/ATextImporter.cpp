#include "transfer/ATextImporter.h"

#include "base/UnicodeText.h"
#include "model/Snippet.h"
#include "transfer/CompetitorMacroConverter.h"
#include "transfer/CsvRecords.h"
#include "transfer/GroupBuckets.h"
#include "transfer/ImportFile.h"
#include "transfer/ImportJson.h"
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
    return ImportedSnippet {QUuid::createUuid(), trimmed, CompetitorMacroConverter::convertAText(*content),
        label && !label->isEmpty() ? *label : trimmed, ownGroup ? ownGroup : groupName,
        ImportJson::enabledFlag(object, "enabled")};
}

QString invalidEntry(size_t index)
{
    return QStringLiteral("aText item #%1: Skipped invalid entry").arg(index + 1);
}

struct Columns
{
    qsizetype abbreviation = 0;
    qsizetype content = 1;
    std::optional<qsizetype> label = 2;
    std::optional<qsizetype> group = 3;
};

std::optional<qsizetype> columnNamed(const QStringList &header, const QStringList &names)
{
    for (qsizetype index = 0; index < header.size(); ++index) {
        if (names.contains(header[index]))
            return index;
    }
    return std::nullopt;
}

// The cell, trimmed, when the column exists, the row reaches it and it is
// not blank.
std::optional<QString> optionalCell(const QStringList &row, std::optional<qsizetype> column)
{
    if (!column || *column >= row.size())
        return std::nullopt;
    QString cell = UnicodeText::trimmedWhitespace(row[*column]);
    return cell.isEmpty() ? std::nullopt : std::optional<QString>(std::move(cell));
}

} // namespace

ImportResult parseJSON(const QByteArray &bytes, const QString &fileName)
{
    const auto document = ImportJson::parse(bytes, fileName, true);
    if (!document)
        throw ImportError::invalidFormat(source);
    ImportResult result;
    if (ImportJson::isObjectArray(*document)) {
        GroupBuckets buckets;
        for (size_t index = 0; index < document->size(); ++index) {
            auto snippet = snippetFrom((*document)[index], std::nullopt);
            if (!snippet)
                result.warnings.append(invalidEntry(index));
            else if (snippet->groupName && !snippet->groupName->isEmpty())
                buckets.add(*snippet->groupName, std::move(*snippet));
            else
                result.ungroupedSnippets.append(std::move(*snippet));
        }
        result.groups = buckets.takeGroups();
    } else if (document->is_object()) {
        if (const Json *groups = ImportJson::objectArray(*document, "groups")) {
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
            if ((list = ImportJson::objectArray(*document, key)))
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
    std::optional<QString> text = bytes.contains('\0') ? std::nullopt : TextDecoding::decodeUtf8(bytes);
    if (!text) {
        if (const char *utf16 = TextDecoding::likelyUtf16(bytes))
            text = TextDecoding::decode(bytes, utf16);
    }
    if (!text)
        throw ImportError::invalidFormat(source);
    if (text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    const QList<QStringList> rows = CsvRecords::parse(*text);
    if (rows.isEmpty())
        throw ImportError::invalidFormat(source);
    QStringList header;
    for (const auto &cell : rows.first())
        header.append(UnicodeText::toLower(UnicodeText::trimmedWhitespace(cell)));
    const bool hasHeader
        = header.contains(u"abbreviation") || header.contains(u"shortcut") || header.contains(u"phrase");
    Columns columns;
    if (hasHeader) {
        columns.abbreviation = columnNamed(
            header, {QStringLiteral("abbreviation"), QStringLiteral("shortcut"), QStringLiteral("keyword")})
                                   .value_or(0);
        columns.content = columnNamed(header,
            {QStringLiteral("content"), QStringLiteral("phrase"), QStringLiteral("text"), QStringLiteral("snippet")})
                              .value_or(1);
        columns.label
            = columnNamed(header, {QStringLiteral("label"), QStringLiteral("description"), QStringLiteral("name")});
        columns.group
            = columnNamed(header, {QStringLiteral("group"), QStringLiteral("folder"), QStringLiteral("category")});
    }
    ImportResult result;
    GroupBuckets buckets;
    for (qsizetype index = hasHeader ? 1 : 0; index < rows.size(); ++index) {
        const QStringList &row = rows[index];
        const QString number = QStringLiteral("Row %1: ").arg(index + 1);
        if (std::all_of(row.cbegin(), row.cend(),
                [](const QString &cell) { return UnicodeText::trimmedWhitespace(cell).isEmpty(); }))
            continue;
        if (row.size() <= qMax(columns.abbreviation, columns.content)) {
            result.warnings.append(number + QStringLiteral("Skipped row with insufficient columns"));
            continue;
        }
        const QString abbreviation = UnicodeText::trimmedWhitespace(row[columns.abbreviation]);
        if (!Snippet::isValidAbbreviation(abbreviation)) {
            result.warnings.append(number + QStringLiteral("Skipped invalid abbreviation '") + abbreviation + u'\'');
            continue;
        }
        const auto group = optionalCell(row, columns.group);
        ImportedSnippet snippet {QUuid::createUuid(), abbreviation,
            CompetitorMacroConverter::convertAText(row[columns.content]),
            optionalCell(row, columns.label).value_or(abbreviation), group, true};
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
