#include "transfer/VerbatixJsonImporter.h"

#include "transfer/ImportFile.h"
#include "transfer/ImportJson.h"

#include <QFileInfo>
#include <QHash>

namespace VerbatixJsonImporter {
namespace {

const QString source = QStringLiteral("Verbatix");

const Json &list(const Json &document, const char *key)
{
    const auto found = document.find(key);
    if (found == document.end() || !found->is_array())
        throw ImportError::invalidFormat(source);
    return *found;
}

// Each element decoded alone, so that one damaged record costs only itself.
template <typename Decode>
auto decodeEach(const Json &elements, const QString &item, QStringList &warnings, Decode decode)
{
    QList<decltype(decode(elements.front()))> records;
    for (size_t index = 0; index < elements.size(); ++index) {
        try {
            records.append(decode(elements[index]));
        } catch (const std::exception &error) {
            warnings.append(item
                + QStringLiteral(" #%1: could not be read (%2)").arg(index + 1).arg(QString::fromUtf8(error.what())));
        }
    }
    return records;
}

} // namespace

ImportResult parse(const QByteArray &bytes, const QString &fileName)
{
    const Json document = ImportJson::document(bytes, fileName, true, source);
    if (!document.is_object() || !document.contains("version") || !document.contains("exportDate"))
        throw ImportError::invalidFormat(source);
    ImportResult result;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<SnippetGroup> groups = decodeEach(list(document, "groups"), QStringLiteral("Group"), result.warnings,
        [](const Json &element) { return element.get<SnippetGroup>(); });
    const QList<Snippet> snippets = decodeEach(list(document, "snippets"), QStringLiteral("Snippet"), result.warnings,
        [&](const Json &element) { return snippetFromJson(element, now); });

    QHash<QUuid, qsizetype> groupIndex;
    for (const auto &group : groups) {
        if (groupIndex.contains(group.id))
            continue;
        groupIndex.insert(group.id, result.groups.size());
        result.groups.append(ImportedGroup {QUuid::createUuid(), group.name, {}, std::nullopt, group});
    }
    for (auto &imported : result.groups) {
        if (imported.record->parentId && groupIndex.contains(*imported.record->parentId))
            imported.parentName = result.groups[groupIndex.value(*imported.record->parentId)].name;
    }
    for (const auto &snippet : snippets) {
        const auto group = snippet.groupId ? groupIndex.constFind(*snippet.groupId) : groupIndex.constEnd();
        ImportedSnippet imported {QUuid::createUuid(), snippet.abbreviation, snippet.content, snippet.label,
            std::nullopt, snippet.isEnabled, snippet.matchType, std::make_shared<const Snippet>(snippet)};
        if (group != groupIndex.constEnd()) {
            imported.groupName = result.groups[*group].name;
            result.groups[*group].snippets.append(std::move(imported));
        } else {
            result.ungroupedSnippets.append(std::move(imported));
        }
    }
    if (result.totalSnippetCount() == 0)
        throw ImportError::invalidFormat(source);
    return result;
}

ImportOutcome importSnippets(const QString &path)
{
    return ImportModel::capture([&] { return parse(ImportFile::read(path), QFileInfo(path).fileName()); });
}

} // namespace VerbatixJsonImporter
