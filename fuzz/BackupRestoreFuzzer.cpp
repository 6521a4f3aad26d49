// A backup file the user picks for "Import Backup...", restored over a live
// library in a scratch data folder through PersistenceService::restoreBackup,
// as the preferences' restore runs it. A refused file must leave every file
// of the library as it was; an accepted one must leave exactly the backup's
// records and images, the version history untouched, and no staging folder.

#include "FuzzInput.h"
#include "FuzzScratchFolder.h"

#include "storage/PersistenceService.h"
#include "storage/SnippetImageStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

namespace {

QString dataFolder()
{
    return fuzzScratchFolder().filePath(QStringLiteral("data"));
}

QString backupPath()
{
    return fuzzScratchFolder().filePath(QStringLiteral("Verbatix Backup.json"));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

// Every file below the data folder, hidden ones included, by relative path.
QMap<QString, QByteArray> libraryState()
{
    QMap<QString, QByteArray> state;
    QDirIterator it(dataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        state.insert(QDir(dataFolder()).relativeFilePath(path), readAll(path));
    }
    return state;
}

// The live library every input is restored over: a text snippet, an image
// snippet with its image file, a group, settings and a version history.
void writeLiveLibrary(PersistenceService &persistence, SnippetImageStore &images)
{
    QDirIterator it(dataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
    for (const QString &staging :
        QDir(dataFolder()).entryList({QStringLiteral(".backup-restore-*")}, QDir::Dirs | QDir::Hidden))
        QDir(dataFolder() + u'/' + staging).removeRecursively();

    Snippet text;
    text.id = QUuid(QStringLiteral("{0D7C3F2A-1B2C-4D3E-9F40-5A6B7C8D9E0F}"));
    text.abbreviation = QStringLiteral(";live");
    text.content = QStringLiteral("Live text");
    Snippet picture;
    picture.id = QUuid(QStringLiteral("{1D7C3F2A-1B2C-4D3E-9F40-5A6B7C8D9E0F}"));
    picture.abbreviation = QStringLiteral(";pic");
    picture.contentType = ContentType::Image;
    picture.imageFileName = QStringLiteral("pic.gif");
    picture.imageData = QByteArray("GIF89a live");
    FUZZ_CHECK(std::get<bool>(images.writeImage(picture)));
    SnippetGroup group;
    group.id = QUuid(QStringLiteral("{5F0B3A1E-2C4D-4E5F-8A9B-0C1D2E3F4A5B}"));
    group.name = QStringLiteral("Live");
    FUZZ_CHECK(!persistence.saveSnippets({text, picture}));
    FUZZ_CHECK(!persistence.saveGroups({group}));
    FUZZ_CHECK(!persistence.saveSettings(AppSettings()));
    FUZZ_CHECK(!persistence.saveVersions({SnippetVersion::make(text, std::nullopt)}));
}

QSet<QUuid> imageIdsIn(const ExportData &backup)
{
    QSet<QUuid> ids;
    for (const Snippet &snippet : backup.snippets) {
        if (snippet.contentType == ContentType::Image && snippet.imageData)
            ids.insert(snippet.id);
    }
    return ids;
}

// What an accepted backup must have left: its records in the three files,
// without image bytes, each image snippet's bytes in its image file and no
// other image file.
void checkRestored(PersistenceService &persistence, SnippetImageStore &images, const QByteArray &input,
    const ExportData &installed, const QByteArray &versionsBefore)
{
    // Decoded again only for the images: a record without dates gets the
    // time of its decoding.
    const ExportData decoded = PersistenceService::decode<ExportData>(input);
    FUZZ_CHECK(images.storedImageIds() == imageIdsIn(decoded));
    // Two image snippets may share an id: the file holds the bytes of one.
    QHash<QUuid, QSet<QByteArray>> imageBytes;
    for (const Snippet &snippet : decoded.snippets) {
        if (snippet.contentType == ContentType::Image && snippet.imageData)
            imageBytes[snippet.id].insert(*snippet.imageData);
    }
    for (auto image = imageBytes.cbegin(); image != imageBytes.cend(); ++image)
        FUZZ_CHECK(image.value().contains(readAll(SnippetImageStore::filePath(image.key()))));
    FUZZ_CHECK(installed.snippets.size() == decoded.snippets.size());
    for (const Snippet &snippet : installed.snippets)
        FUZZ_CHECK(!snippet.imageData);

    const QByteArray snippets = PersistenceService::encode(installed.snippets);
    FUZZ_CHECK(snippets == readAll(persistence.filePath(LibraryFile::Snippets)));
    FUZZ_CHECK(PersistenceService::encode(installed.groups) == readAll(persistence.filePath(LibraryFile::Groups)));
    FUZZ_CHECK(PersistenceService::encode(installed.settings) == readAll(persistence.filePath(LibraryFile::Settings)));
    FUZZ_CHECK(readAll(persistence.filePath(LibraryFile::Versions)) == versionsBefore);
    // What was installed reads back as itself at the next start.
    FUZZ_CHECK(PersistenceService::encode(PersistenceService::decodeList<Snippet>(snippets)) == snippets);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FUZZ_CHECK(fuzzScratchFolder().isValid());
    qputenv("VERBATIX_DATA_DIR", dataFolder().toUtf8());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    SnippetImageStore images;
    PersistenceService persistence(images);
    writeLiveLibrary(persistence, images);
    writeAll(backupPath(), input);
    const QMap<QString, QByteArray> before = libraryState();

    const std::variant<ExportData, StorageError> restored = persistence.restoreBackup(backupPath());
    FUZZ_CHECK(
        QDir(dataFolder()).entryList({QStringLiteral(".backup-restore-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    if (const auto *error = std::get_if<StorageError>(&restored)) {
        FUZZ_CHECK(!error->description.isEmpty());
        FUZZ_CHECK(libraryState() == before);
        return 0;
    }
    checkRestored(
        persistence, images, input, std::get<ExportData>(restored), before.value(QStringLiteral("versions.json")));
    return 0;
}
