#pragma once

#include "base/Json.h"
#include "model/AppSettings.h"
#include "model/Snippet.h"
#include "model/SnippetGroup.h"
#include "model/SnippetVersion.h"
#include "storage/ExportData.h"
#include "storage/FileOperations.h"
#include "storage/LibraryFile.h"
#include "storage/LibraryRecords.h"
#include "storage/SnippetImageStore.h"
#include "storage/StorageError.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

// What a load's decode gives: it takes the file opened for reading, or its
// whole text.
template <typename Decode>
using Decoded = typename std::conditional_t<std::is_invocable_v<Decode, QIODevice &>,
    std::invoke_result<Decode, QIODevice &>, std::invoke_result<Decode, const QByteArray &>>::type;

// A file's decoded form that may hold only part of the file: salvaged()
// says what was kept when the rest could not be read.
template <typename T>
concept PartlyReadable = requires(const T &read)
{
    {
        read.salvaged()
        } -> std::same_as<std::optional<SalvagedRecords>>;
    {
        read.firstBreak
        } -> std::convertible_to<std::string>;
};

// The one place that knows where the library lives and how its files are
// written: the data folder, the JSON form of every library file and backup,
// the four saves, and the tolerant reader of the snippet list.
//
// Every save is atomic and passes a stale-write check: it takes a per-file
// sequence number and the write epoch before it encodes, and is written only
// if no later save of that file was admitted meanwhile and no backup restore
// began or committed since. So an older snapshot never replaces a newer one,
// and nothing saved before or during a restore lands after it. Stores never
// order their background saves themselves.
//
// Callable from any thread. Locks, in the only order in which they nest:
// restore lock, the image store's accessLock, write lock, sequence lock (the
// lock of the unread records nests with none).
class PersistenceService final
{
public:
    // A save's place in line, taken before it encodes.
    struct SaveTicket
    {
        qint64 sequence = 0;
        // -1 when taken while a restore was moving files into place.
        qint64 epoch = 0;
    };

    // What a store's load found: the decoded value, or neither value nor
    // error when the file does not exist yet.
    template <typename T> struct Loaded
    {
        std::optional<T> value;
        std::optional<StorageError> error;
    };

    static PersistenceService &shared();

    explicit PersistenceService(
        SnippetImageStore &images = SnippetImageStore::shared(), FileOperations &files = FileOperations::real());

    // The data folder, created (with its parents) when missing; a failure to
    // create it shows at the following read or write. Computed on every call.
    QString directoryPath();
    QString filePath(LibraryFile file);

    // Each returns no error both when it wrote and when it dropped the save
    // as stale; on an error the file keeps its previous contents.
    [[nodiscard]] std::optional<StorageError> saveSnippets(const QList<Snippet> &snippets);
    [[nodiscard]] std::optional<StorageError> saveGroups(const QList<SnippetGroup> &groups);
    [[nodiscard]] std::optional<StorageError> saveSettings(const AppSettings &settings);
    [[nodiscard]] std::optional<StorageError> saveVersions(const QList<SnippetVersion> &versions);

    // A save whose bytes `encoded` gives once the save has its place in
    // line; an encoding that throws is reported like any other.
    [[nodiscard]] std::optional<StorageError> saveEncoded(LibraryFile file, const std::function<QByteArray()> &encoded);
    // The two halves of every save, for stores that encode themselves: take
    // the ticket first, then hand over the encoded bytes.
    SaveTicket nextSaveSequence(LibraryFile file);
    [[nodiscard]] std::optional<StorageError> writeIfCurrent(
        LibraryFile file, SaveTicket ticket, const QByteArray &bytes);
    // The same with the bytes written straight into the file as they are
    // encoded; an encoding that throws is reported like any other.
    [[nodiscard]] std::optional<StorageError> writeIfCurrent(
        LibraryFile file, SaveTicket ticket, const AtomicFile::Contents &contents);

    // Reads a library file for a store's load and decodes it with `decode`,
    // which takes the file opened for reading, or its whole text, and throws
    // JsonDecodeError (SourceReadError when the file fails while it is read).
    // A file that exists but cannot be read or decoded is never lost to a
    // later save: it is renamed "<name>-unreadable-<UUID>.json" beside the
    // others, or, when even that fails, saves of it are refused for the rest
    // of the run. The error says which happened. A file read only in part
    // (PartlyReadable) is kept the same way, and the load gives both what it
    // read and the error, whose `salvaged` counts what was kept. A file that
    // a backup restore replaced after the read began is left alone: it is
    // not the one that failed.
    template <typename Decode> auto load(LibraryFile file, Decode decode) -> Loaded<Decoded<Decode>>;

    // The snippet list, skipping malformed records one by one with a log
    // line each (category "PersistenceService.load"). Throws JsonDecodeError
    // only when the bytes are no JSON or the top level is no array.
    static QList<Snippet> loadSnippets(const QByteArray &bytes);
    // How the stores read the three list files: a record that
    // cannot be read whole, a value that would read as a default included,
    // is kept as written instead. Throws JsonDecodeError when the file is no
    // JSON array. The file is read piece by piece, never whole.
    static ReadRecords<Snippet> readSnippets(QIODevice &file);
    static ReadRecords<SnippetVersion> readVersions(QIODevice &file);
    static ReadRecords<SnippetGroup> readGroups(QIODevice &file);

    // The records of a file that its load could not read, each logged; they
    // replace the file's earlier ones. Every save of "snippets.json",
    // "groups.json" and "versions.json", the shutdown's too, puts them back
    // as written after the records it writes, so that no save loses them.
    void keepUnreadRecords(LibraryFile file, QList<UnreadRecord> records);
    // Their names, as the user knows them.
    QStringList unreadEntries(LibraryFile file);
    // Their texts, for a store that encodes a file itself.
    QList<QByteArray> unreadRecordTexts(LibraryFile file);
    // The keys of "settings.json" that this version does not know, as its
    // load read them; every save of the settings writes them back.
    void keepUnknownSettings(Json keys);

    // The JSON form of the library files and backups: pretty-printed with
    // sorted keys. Decoding throws JsonDecodeError.
    template <typename T> static QByteArray encode(const T &value);
    // `keptRecords` (records as they stood in the file) follow the values.
    template <typename T>
    static QByteArray encode(const QList<T> &values, const QList<QByteArray> &keptRecords = {});
    // The same text written a piece at a time into `file`, never whole in
    // memory; false when a write fails.
    template <typename T>
    static bool writeList(QIODevice &file, const QList<T> &values, const QList<QByteArray> &keptRecords);
    // The two halves of encoding a list, for callers that keep the text of
    // records that never change: one record as it stands inside the array,
    // and the array of such records.
    template <typename T> static QByteArray encodeRecord(const T &value);
    // A record kept as it stood in a file, as it stands inside the array.
    static QByteArray recordAsWritten(QByteArrayView text);
    static QByteArray joinRecords(const QList<QByteArray> &records);
    template <typename T> static T decode(const QByteArray &bytes);
    template <typename T> static QList<T> decodeList(const QByteArray &bytes);

    // The snippets with the bytes of every image snippet read from its image
    // file, under the image store's lock. An image snippet that names an
    // image but whose bytes cannot be found fails the snapshot.
    std::variant<QList<Snippet>, StorageError> snippetsForBackup(QList<Snippet> snippets);
    // Writes a backup atomically to a file the user chose.
    [[nodiscard]] std::optional<StorageError> writeBackup(const QString &path, const ExportData &data);
    // Replaces "snippets.json", "groups.json", "settings.json" and the image
    // files with a backup's contents as one unit: everything is checked,
    // encoded and staged in ".backup-restore-<UUID>" before a live file is
    // touched, then swapped in under the write lock; a failed swap puts back
    // what it moved. Saves that took their number before the swap committed
    // or while it ran are dropped. Gives the backup with its snippets' image
    // bytes moved to their files. "versions.json" is never touched. Run it
    // off the main thread.
    std::variant<ExportData, StorageError> restoreBackup(const QString &backupPath);

private:
    // One file a restore replaces; no data means the file is to disappear.
    struct Replacement
    {
        QString path;
        std::optional<QByteArray> data;
    };

    std::variant<QList<Replacement>, StorageError> replacementsFor(ExportData &backup);
    std::optional<StorageError> commitReplacements(const QList<Replacement> &replacements, const QString &staging);

    // A list file's save, its text written into the file as it is encoded.
    template <typename T> std::optional<StorageError> saveList(LibraryFile file, const QList<T> &values);
    // Writes with `write` if the ticket's turn has come (see writeIfCurrent).
    std::optional<StorageError> writeInTurn(
        LibraryFile file, SaveTicket ticket, const std::function<std::optional<FileError>(const QString &)> &write);
    // The text of a list a piece at a time into `put`, which gives false to
    // stop: the same text as pretty-printing the whole array.
    template <typename T, typename Put>
    static bool putList(const QList<T> &values, const QList<QByteArray> &keptRecords, Put put);

    enum class WriteTurn { Write, Superseded, StaleEpoch };
    WriteTurn writeTurn(LibraryFile file, SaveTicket ticket);
    std::variant<std::monostate, std::unique_ptr<QFile>, StorageError> openExisting(LibraryFile file);
    // The rest of an opened file; throws SourceReadError.
    static QByteArray wholeFile(QFile &file);
    // The write epoch, or -1 while a restore is moving files into place.
    qint64 currentEpoch();
    StorageError keepUnusableFile(LibraryFile file, qint64 epochOfRead, const StorageError &cause);

    SnippetImageStore &m_images;
    FileOperations &m_files;

    std::mutex m_restoreLock;
    // Serialises every write of a library file and a restore's commit step.
    std::mutex m_writeLock;
    // Guarded by m_writeLock: files that could not be read and stay in place.
    std::array<bool, allLibraryFiles.size()> m_keptUnreadable {};
    // Guarded by m_writeLock: how the newest write of each file went, which is
    // also the outcome of every older save that write superseded.
    std::array<std::optional<StorageError>, allLibraryFiles.size()> m_lastWriteError {};

    // Guards the four fields below; held only for a few field operations.
    std::mutex m_sequenceLock;
    std::array<qint64, allLibraryFiles.size()> m_saveSequence {};
    std::array<qint64, allLibraryFiles.size()> m_lastWrittenSequence {};
    qint64 m_writeEpoch = 0;
    bool m_restoreInProgress = false;

    // Guards m_unreadRecords and m_unknownSettings; never held while another
    // lock is taken.
    std::mutex m_unreadLock;
    std::array<QList<UnreadRecord>, allLibraryFiles.size()> m_unreadRecords;
    Json m_unknownSettings = Json::object();
};

template <typename T>

QByteArray PersistenceService::encode(const T &value)
{
    return JsonText::pretty(Json(value));
}

template <typename T>
QByteArray PersistenceService::encode(const QList<T> &values, const QList<QByteArray> &keptRecords)
{
    QByteArray text;
    putList(values, keptRecords, [&text](QByteArrayView piece) {
        text += piece;
        return true;
    });
    return text;
}

template <typename T>
bool PersistenceService::writeList(QIODevice &file, const QList<T> &values, const QList<QByteArray> &keptRecords)
{
    return putList(values, keptRecords,
        [&file](QByteArrayView piece) { return file.write(piece.data(), piece.size()) == piece.size(); });
}

template <typename T, typename Put>
bool PersistenceService::putList(const QList<T> &values, const QList<QByteArray> &keptRecords, Put put)
{
    // Built one record at a time: a document of every record at once costs
    // several times the file's size in memory and dominates the save of a
    // large library.
    if (values.isEmpty() && keptRecords.isEmpty())
        return put("[]");
    QByteArrayView separator = "[\n";
    const auto putRecord = [&](const QByteArray &record) {
        const bool written = put(separator) && put(record);
        separator = ",\n";
        return written;
    };
    for (const T &value : values) {
        if (!putRecord(encodeRecord(value)))
            return false;
    }
    for (const QByteArray &kept : keptRecords) {
        if (!putRecord(recordAsWritten(kept)))
            return false;
    }
    return put("\n]");
}

template <typename T> QByteArray PersistenceService::encodeRecord(const T &value)
{
    // Text values never hold a raw line break, so every one in the record
    // starts a line that takes the array's indentation.
    const std::string record = Json(value).dump(2);
    QByteArray text = QByteArrayLiteral("  ");
    text.reserve(qsizetype(record.size()) + 64);
    std::string::size_type lineStart = 0;
    for (auto lineEnd = record.find('\n'); lineEnd != std::string::npos; lineEnd = record.find('\n', lineStart)) {
        text.append(record.data() + lineStart, qsizetype(lineEnd + 1 - lineStart));
        text += "  ";
        lineStart = lineEnd + 1;
    }
    text.append(record.data() + lineStart, qsizetype(record.size() - lineStart));
    return text;
}

template <typename T>

T PersistenceService::decode(const QByteArray &bytes)
{
    const Json json = JsonText::parse(bytes);
    try {
        return json.get<T>();
    } catch (const nlohmann::json::exception &error) {
        throw JsonDecodeError(error.what());
    }
}

template <typename T>

QList<T> PersistenceService::decodeList(const QByteArray &bytes)
{
    const Json json = JsonText::parse(bytes);
    if (!json.is_array())
        throw JsonDecodeError("expected an array, found " + JsonText::typeName(json));
    QList<T> values;
    values.reserve(qsizetype(json.size()));
    try {
        for (const Json &element : json)
            values.append(element.get<T>());
    } catch (const nlohmann::json::exception &error) {
        throw JsonDecodeError(error.what());
    }
    return values;
}

template <typename Decode>
auto PersistenceService::load(LibraryFile file, Decode decode) -> Loaded<Decoded<Decode>>
{
    const qint64 epochOfRead = currentEpoch();
    auto opened = openExisting(file);
    if (std::holds_alternative<std::monostate>(opened))
        return {};
    if (const auto *error = std::get_if<StorageError>(&opened))
        return {std::nullopt, keepUnusableFile(file, epochOfRead, *error)};
    QFile &source = *std::get<std::unique_ptr<QFile>>(opened);
    try {
        Loaded<Decoded<Decode>> loaded;
        if constexpr (std::is_invocable_v<Decode, QIODevice &>)
            loaded.value = decode(source);
        else
            loaded.value = decode(wholeFile(source));
        if constexpr (PartlyReadable<Decoded<Decode>>) {
            if (const std::optional<SalvagedRecords> salvaged = loaded.value->salvaged()) {
                StorageError cause
                    = StorageError::decoding(filePath(file), QString::fromStdString(loaded.value->firstBreak));
                // A file of which nothing could be kept is told as unreadable whole.
                if (salvaged->kept > 0)
                    cause.salvaged = salvaged;
                loaded.error = keepUnusableFile(file, epochOfRead, cause);
            }
        }
        return loaded;
    } catch (const SourceReadError &error) {
        return {std::nullopt,
            keepUnusableFile(file, epochOfRead, StorageError::reading(FileError {filePath(file), error.reason()}))};
    } catch (const JsonDecodeError &error) {
        return {
            std::nullopt, keepUnusableFile(file, epochOfRead, StorageError::decoding(filePath(file), error.message()))};
    }
}
