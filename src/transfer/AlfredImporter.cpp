#include "transfer/AlfredImporter.h"

#include "transfer/ImportFile.h"
#include "transfer/ImportLimits.h"
#include "transfer/PropertyListReader.h"
#include "transfer/SimpleZipReader.h"
#include "transfer/TextDecoding.h"

#include <QDir>
#include <QFileInfo>

namespace AlfredImporter {
namespace {

const QString source = QStringLiteral("Alfred");
const QString fallbackName = QStringLiteral("Alfred Snippets");

struct Affixes
{
    QString prefix;
    QString suffix;
};

// A missing or unusable info.plist means no prefix and no suffix.
Affixes affixes(const QByteArray &infoPlist)
{
    const auto parsed = PropertyListReader::read(infoPlist);
    const auto *root = std::get_if<PropertyList>(&parsed);
    if (!root || !root->dictionary())
        return {};
    const auto text = [&](QStringView key) {
        const PropertyList *value = root->dictionary()->value(key);
        return value && value->string() ? *value->string() : QString();
    };
    return {text(u"snippetkeywordprefix"), text(u"snippetkeywordsuffix")};
}

ImportResult collection(const QString &name, SnippetFile gathered, const QString &fileName)
{
    if (gathered.snippets.isEmpty())
        throw ImportError::invalidFormat(source);
    ImportResult result;
    result.groups.append(ImportedGroup {
        QUuid::createUuid(), name.isEmpty() ? fallbackName : name, std::move(gathered.snippets), std::nullopt});
    result.warnings = std::move(gathered.warnings);
    result.importSource = ImportModel::sourceOf(ImportSourceType::AlfredSnippets, fileName);
    return result;
}

void append(SnippetFile &into, SnippetFile more)
{
    into.snippets.append(std::move(more.snippets));
    into.warnings.append(std::move(more.warnings));
}

ImportResult importFolder(const QString &path)
{
    const QDir folder(path);
    // By name, so that the same folder always gives the same order.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QByteArray infoPlist;
    try {
        infoPlist = ImportFile::read(folder.filePath(QStringLiteral("info.plist")));
    } catch (const ImportError &) { }
    const Affixes keyword = affixes(infoPlist);
    const QString name = QFileInfo(path).completeBaseName();
    SnippetFile gathered;
    for (const auto &entry : entries) {
        if (entry.suffix().toLower() != u"json")
            continue;
        try {
            append(
                gathered, parseSnippetJSON(ImportFile::read(entry.filePath()), keyword.prefix, keyword.suffix, name));
        } catch (const ImportError &) {
            gathered.warnings.append(QStringLiteral("Could not parse '") + entry.fileName() + u'\'');
        }
    }
    return collection(name, std::move(gathered), QFileInfo(path).fileName());
}

ImportResult importArchive(const QByteArray &bytes, const QString &fileName)
{
    const auto [entries, skipped] = SimpleZipReader::read(bytes);
    if (entries.isEmpty()) {
        if (!skipped.isEmpty())
            throw ImportError::parseError(skipped.first());
        throw ImportError::invalidFormat(source);
    }
    Affixes keyword;
    for (const auto &entry : entries) {
        if (entry.fileName.toLower().endsWith(u"info.plist")) {
            keyword = affixes(entry.data);
            break;
        }
    }
    QString name = QFileInfo(fileName).completeBaseName();
    if (name.isEmpty())
        name = fallbackName;
    SnippetFile gathered {{}, skipped};
    for (const auto &entry : entries) {
        if (!entry.fileName.toLower().endsWith(u".json"))
            continue;
        try {
            append(gathered, parseSnippetJSON(entry.data, keyword.prefix, keyword.suffix, name));
        } catch (const ImportError &) {
            gathered.warnings.append(
                QStringLiteral("Could not parse '") + entry.fileName + QStringLiteral("' in archive"));
        }
    }
    return collection(name, std::move(gathered), fileName);
}

ImportResult importSnippetFile(const QByteArray &bytes, const QString &fileName)
{
    // Said here, where the file's own name is known.
    if (!TextDecoding::decodeUtf8(bytes))
        throw ImportError::notUtf8(fileName);
    SnippetFile file = parseSnippetJSON(bytes, {}, {}, QFileInfo(fileName).completeBaseName());
    if (file.snippets.isEmpty())
        throw ImportError::invalidFormat(source);
    ImportResult result;
    result.ungroupedSnippets = std::move(file.snippets);
    result.warnings = std::move(file.warnings);
    result.importSource = ImportModel::sourceOf(ImportSourceType::AlfredSnippets, fileName);
    return result;
}

} // namespace

ImportOutcome importSnippets(const QString &path)
{
    return ImportModel::capture([&] {
        const QFileInfo info(path);
        if (!info.exists())
            throw ImportError::fileNotFound();
        if (info.isDir())
            return importFolder(path);
        const QByteArray bytes = ImportFile::read(path, ImportLimits::maxArchiveBytes);
        if (bytes.startsWith(QByteArray("PK\x03\x04", 4)))
            return importArchive(bytes, info.fileName());
        if (bytes.size() > ImportLimits::maxFileBytes)
            throw ImportError::parseError(
                u'\'' + info.fileName() + QStringLiteral("' is larger than 64 MB, too large to import."));
        return importSnippetFile(bytes, info.fileName());
    });
}

} // namespace AlfredImporter
