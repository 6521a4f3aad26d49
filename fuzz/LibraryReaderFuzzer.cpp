// The library files as the stores read them at start-up, from real files in
// a scratch data folder: the snippet list (strict, then record by record,
// logging each skipped record), the groups, the settings and the version
// history, through PersistenceService::load with its unreadable-file path.
// What was read must come back unchanged through a save's encoding.

#include "FuzzInput.h"
#include "FuzzScratchFolder.h"

#include "model/AppSettings.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsFile.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStoreDiskFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

// Encoding what a load gave and decoding it again must give the same text.
template <typename T> void checkListRoundTrip(const QList<T> &values)
{
    const QByteArray encoded = PersistenceService::encode(values);
    FUZZ_CHECK(PersistenceService::encode(PersistenceService::decodeList<T>(encoded)) == encoded);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FUZZ_CHECK(fuzzScratchFolder().isValid());
    qputenv("VERBATIX_DATA_DIR", fuzzScratchFolder().path().toUtf8());
    // The skip-and-log path runs; its lines would only slow the fuzzer down.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QDir(fuzzScratchFolder().path()).removeRecursively();

    SnippetImageStore images;
    PersistenceService persistence(images);
    for (const LibraryFile file : allLibraryFiles)
        writeAll(persistence.filePath(file), bytes);

    SnippetStoreDiskFiles files(persistence, images);
    const LoadedLibrary library = files.loadLibrary();
    checkListRoundTrip(library.snippets);
    if (library.groups)
        checkListRoundTrip(*library.groups);
    checkListRoundTrip(files.loadVersions().versions);
    const auto settings = persistence.load(LibraryFile::Settings, SettingsFile::read);
    if (settings.value) {
        const QByteArray encoded = SettingsFile::encode(settings.value->settings, settings.value->unknownKeys);
        const ReadSettings again = SettingsFile::read(encoded);
        FUZZ_CHECK(SettingsFile::encode(again.settings, again.unknownKeys) == encoded);
    }
    return 0;
}
