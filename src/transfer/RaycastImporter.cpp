#include "transfer/RaycastImporter.h"

#include "base/UnicodeText.h"
#include "model/Snippet.h"
#include "transfer/GroupBuckets.h"
#include "transfer/ImportFile.h"
#include "transfer/ImportJson.h"
#include "transfer/ImportMacroConverter.h"

#include <QFileInfo>

namespace RaycastImporter {
namespace {

const QString source = QStringLiteral("Raycast");

std::vector<const Json *> items(const Json &document)
{
    std::vector<const Json *> found;
    const auto all = [&](const Json &array) {
        for (const auto &element : array)
            found.push_back(&element);
    };
    if (ImportJson::isObjectArray(document)) {
        all(document);
    } else if (!document.is_object()) {
        throw ImportError::invalidFormat(source);
    } else if (const Json *snippets = ImportJson::objectArray(document, "snippets")) {
        all(*snippets);
    } else if (const Json *list = ImportJson::objectArray(document, "items")) {
        all(*list);
    } else if (document.contains("text") || document.contains("keyword")) {
        found.push_back(&document);
    } else {
        throw ImportError::invalidFormat(source);
    }
    return found;
}

} // namespace

ImportResult parse(const QByteArray &bytes, const QString &fileName)
{
    const Json document = ImportJson::document(bytes, fileName, false, source);
    ImportResult result;
    GroupBuckets buckets;
    const auto list = items(document);
    for (size_t index = 0; index < list.size(); ++index) {
        const Json &item = *list[index];
        const QString title = QStringLiteral("Item #%1").arg(index + 1);
        const auto text = ImportJson::firstString(
            item, {QStringLiteral("text"), QStringLiteral("content"), QStringLiteral("snippet")});
        if (!text) {
            result.warnings.append(title + QStringLiteral(": Missing snippet text"));
            continue;
        }
        const auto keyword = ImportJson::firstString(
            item, {QStringLiteral("keyword"), QStringLiteral("abbreviation"), QStringLiteral("trigger")});
        const auto name
            = ImportJson::firstString(item, {QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("label")});
        const auto group = ImportJson::firstString(item, {QStringLiteral("group"), QStringLiteral("category")});
        QString abbreviation = keyword ? UnicodeText::trimmedWhitespace(*keyword) : QString();
        bool placeholder = false;
        if (abbreviation.isEmpty()) {
            if (const auto made = ImportMacroConverter::placeholderAbbreviation(name)) {
                abbreviation = *made;
                placeholder = true;
            }
        }
        if (!Snippet::isValidAbbreviation(abbreviation)) {
            result.warnings.append(
                title + QStringLiteral(": Skipped snippet with invalid or empty keyword '") + abbreviation + u'\'');
            continue;
        }
        if (placeholder)
            result.warnings.append(ImportModel::placeholderWarning(title, *name, abbreviation));
        ImportedSnippet snippet;
        snippet.abbreviation = abbreviation;
        snippet.content = ImportMacroConverter::convertRaycast(*text);
        snippet.label = name && !name->isEmpty() ? *name : abbreviation;
        snippet.groupName = group;
        snippet.isEnabled = !placeholder && ImportJson::enabledFlag(item, "enabled");
        if (group && !UnicodeText::trimmedWhitespace(*group).isEmpty())
            buckets.add(*group, std::move(snippet));
        else
            result.ungroupedSnippets.append(std::move(snippet));
    }
    buckets.finish(result, source);
    result.importSource = ImportModel::sourceOf(ImportSourceType::RaycastJSON, fileName);
    return result;
}

ImportOutcome importSnippets(const QString &path)
{
    return ImportModel::capture([&] { return parse(ImportFile::read(path), QFileInfo(path).fileName()); });
}

} // namespace RaycastImporter
