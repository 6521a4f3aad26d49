#include "transfer/VerbatixJsonImporter.h"

#include "transfer/ImportError.h"
#include "transfer/ImportFile.h"
#include "transfer/VerbatixExportReader.h"

#include <QFileInfo>
#include <QHash>

namespace VerbatixJsonImporter {
namespace {

const QString source = QStringLiteral("Verbatix");

} // namespace

ImportResult parse(const QByteArray &bytes, const QString &fileName)
{
    auto [groups, snippets, warnings] = VerbatixExportReader::read(bytes, fileName);
    ImportResult result;
    result.warnings = std::move(warnings);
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
