#include "transfer/AlfredImporter.h"

#include "transfer/ContentBudget.h"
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

// The snippet files of a folder or an archive gathered into one group. A
// file that cannot be read costs only itself and a warning; when none can,
// the first one's reason is the refusal. Together they stay within the
// import's limits: passing one refuses the whole import.
class Collection
{
public:
    Collection(QString name, Affixes keyword, QStringList warnings = {})
        : m_name(std::move(name))
        , m_keyword(std::move(keyword))
    {
        m_gathered.warnings = std::move(warnings);
    }

    // `read` gives the file's bytes or throws an import error.
    template <typename Read> void add(const QString &fileName, Read read, const QString &unreadable)
    {
        try {
            const QByteArray bytes = read();
            if (!TextDecoding::decodeUtf8(bytes))
                throw ImportError::notUtf8(fileName);
            SnippetFile file = parseSnippetJSON(bytes, m_keyword.prefix, m_keyword.suffix, m_name);
            m_budget.charge(file.snippets);
            m_gathered.snippets.append(std::move(file.snippets));
            m_gathered.warnings.append(std::move(file.warnings));
        } catch (const ImportError &error) {
            if (error.kind == ImportError::Kind::Refused)
                throw;
            if (!m_firstFailure)
                m_firstFailure = error;
            m_gathered.warnings.append(unreadable);
        }
    }

    ImportResult finish(const QString &fileName)
    {
        if (m_gathered.snippets.isEmpty())
            throw m_firstFailure.value_or(ImportError::invalidFormat(source));
        ImportResult result;
        result.groups.append(ImportedGroup {QUuid::createUuid(), m_name.isEmpty() ? fallbackName : m_name,
            std::move(m_gathered.snippets), std::nullopt});
        result.warnings = std::move(m_gathered.warnings);
        result.importSource = ImportModel::sourceOf(ImportSourceType::AlfredSnippets, fileName);
        return result;
    }

private:
    QString m_name;
    Affixes m_keyword;
    SnippetFile m_gathered;
    ContentBudget m_budget;
    std::optional<ImportError> m_firstFailure;
};

ImportResult importFolder(const QString &path)
{
    const QDir folder(path);
    // By name, so that the same folder always gives the same order.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QByteArray infoPlist;
    try {
        infoPlist = ImportFile::read(folder.filePath(QStringLiteral("info.plist")));
    } catch (const ImportError &) { }
    Collection collection(QFileInfo(path).completeBaseName(), affixes(infoPlist));
    for (const auto &entry : entries) {
        if (entry.suffix().toLower() != u"json")
            continue;
        collection.add(entry.fileName(), [&] { return ImportFile::read(entry.filePath()); },
            QStringLiteral("Could not parse '") + entry.fileName() + u'\'');
    }
    return collection.finish(QFileInfo(path).fileName());
}

// An archive inside the archive: this reader does not open it, so it is named.
bool isArchive(const SimpleZipReader::ZipEntry &entry)
{
    const QString name = entry.fileName.toLower();
    return name.endsWith(u".alfredsnippets") || name.endsWith(u".zip") || entry.data.startsWith("PK\x03\x04");
}

ImportResult importArchive(const QByteArray &bytes, const QString &fileName)
{
    const auto [entries, skipped] = SimpleZipReader::read(bytes);
    if (entries.isEmpty()) {
        // A refusal of the whole file, not a partial success.
        if (!skipped.isEmpty()) {
            QString cause = skipped.first().cause();
            if (skipped.size() > 1)
                cause += QStringLiteral(", and %1 more could not be read either").arg(skipped.size() - 1);
            throw ImportError::refused(
                QStringLiteral("Nothing in the Alfred archive could be imported: ") + cause + u'.');
        }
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
    QStringList warnings;
    for (const SimpleZipReader::SkippedEntry &entry : skipped)
        warnings.append(entry.warning());
    QStringList archives;
    bool hasSnippetFiles = false;
    for (const auto &entry : entries) {
        if (isArchive(entry)) {
            archives.append(u'\'' + entry.fileName + u'\'');
            warnings.append(u'\'' + entry.fileName
                + QStringLiteral("' in the Alfred archive is an archive itself and was not imported; import it on "
                                 "its own."));
        }
        hasSnippetFiles = hasSnippetFiles || entry.fileName.toLower().endsWith(u".json");
    }
    if (!hasSnippetFiles && !archives.isEmpty()) {
        throw ImportError::refused(QStringLiteral("The Alfred archive holds no snippet files of its own, only "
                                                  "other archives (%1); import each on its own.")
                                       .arg(archives.join(QStringLiteral(", "))));
    }
    Collection collection(name, keyword, warnings);
    for (const auto &entry : entries) {
        if (!entry.fileName.toLower().endsWith(u".json"))
            continue;
        collection.add(entry.fileName, [&] { return entry.data; },
            QStringLiteral("Could not parse '") + entry.fileName + QStringLiteral("' in archive"));
    }
    return collection.finish(fileName);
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
