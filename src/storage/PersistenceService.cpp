#include "storage/PersistenceService.h"

#include "storage/SettingsFile.h"
#include "storage/StorageLogging.h"

#include "model/SnippetDecoding.h"

#include "base/DataFolder.h"

#include <QFileInfo>
#include <QUuid>

PersistenceService &PersistenceService::shared()
{
    static PersistenceService service;
    return service;
}

PersistenceService::PersistenceService(SnippetImageStore &images, FileOperations &files)
    : m_images(images)
    , m_files(files)
{ }

QString PersistenceService::directoryPath()
{
    const QString folder = DataFolder::path();
    if (!m_files.exists(folder))
        m_files.makePath(folder);
    return folder;
}

QString PersistenceService::filePath(LibraryFile file)
{
    return directoryPath() + u'/' + fileNameOf(file);
}

template <typename T> std::optional<StorageError> PersistenceService::saveList(LibraryFile file, const QList<T> &values)
{
    const SaveTicket ticket = nextSaveSequence(file);
    const QList<QByteArray> keptRecords = unreadRecordTexts(file);
    return writeIfCurrent(file, ticket, [&](QIODevice &device) { return writeList(device, values, keptRecords); });
}

std::optional<StorageError> PersistenceService::saveSnippets(const QList<Snippet> &snippets)
{
    return saveList(LibraryFile::Snippets, snippets);
}

std::optional<StorageError> PersistenceService::saveGroups(const QList<SnippetGroup> &groups)
{
    return saveList(LibraryFile::Groups, groups);
}

std::optional<StorageError> PersistenceService::saveSettings(const AppSettings &settings)
{
    return saveEncoded(LibraryFile::Settings, [&] {
        Json unknownKeys;
        {
            const std::lock_guard guard(m_unreadLock);
            unknownKeys = m_unknownSettings;
        }
        return SettingsFile::encode(settings, unknownKeys);
    });
}

std::optional<StorageError> PersistenceService::saveVersions(const QList<SnippetVersion> &versions)
{
    return saveList(LibraryFile::Versions, versions);
}

void PersistenceService::keepUnreadRecords(LibraryFile file, QList<UnreadRecord> records)
{
    // The reasons quote values, never whole records: those are the user's text.
    for (const UnreadRecord &record : std::as_const(records)) {
        qCWarning(lcPersistenceLoad, "Keeping a record of %s as written, as it cannot be read: %s",
            qPrintable(fileNameOf(file)), record.reason.c_str());
    }
    const std::lock_guard guard(m_unreadLock);
    m_unreadRecords[indexOf(file)] = std::move(records);
}

void PersistenceService::keepUnknownSettings(Json keys)
{
    const std::lock_guard guard(m_unreadLock);
    m_unknownSettings = std::move(keys);
}

QStringList PersistenceService::unreadEntries(LibraryFile file)
{
    const std::lock_guard guard(m_unreadLock);
    QStringList names;
    for (const UnreadRecord &record : std::as_const(m_unreadRecords[indexOf(file)]))
        names.append(record.name);
    return names;
}

QList<QByteArray> PersistenceService::unreadRecordTexts(LibraryFile file)
{
    const std::lock_guard guard(m_unreadLock);
    QList<QByteArray> texts;
    for (const UnreadRecord &record : std::as_const(m_unreadRecords[indexOf(file)]))
        texts.append(record.text);
    return texts;
}

QByteArray PersistenceService::recordAsWritten(QByteArrayView text)
{
    QByteArray record = QByteArrayLiteral("  ");
    record += text;
    return record;
}

QByteArray PersistenceService::joinRecords(const QList<QByteArray> &records)
{
    if (records.isEmpty())
        return QByteArrayLiteral("[]");
    qsizetype size = 4;
    for (const QByteArray &record : records)
        size += record.size() + 2;
    QByteArray text;
    text.reserve(size);
    text += "[\n";
    for (qsizetype index = 0; index < records.size(); ++index) {
        if (index > 0)
            text += ",\n";
        text += records.at(index);
    }
    text += "\n]";
    return text;
}

std::optional<StorageError> PersistenceService::saveEncoded(
    LibraryFile file, const std::function<QByteArray()> &encoded)
{
    const SaveTicket ticket = nextSaveSequence(file);
    QByteArray bytes;
    try {
        bytes = encoded();
    } catch (const nlohmann::json::exception &error) {
        // The number stays used, so an older save still in flight can land.
        return StorageError::encoding(fileNameOf(file), QString::fromUtf8(error.what()));
    }
    return writeIfCurrent(file, ticket, bytes);
}

PersistenceService::SaveTicket PersistenceService::nextSaveSequence(LibraryFile file)
{
    const std::lock_guard guard(m_sequenceLock);
    const qint64 sequence = ++m_saveSequence[indexOf(file)];
    return {sequence, m_restoreInProgress ? -1 : m_writeEpoch};
}

qint64 PersistenceService::currentEpoch()
{
    const std::lock_guard guard(m_sequenceLock);
    return m_restoreInProgress ? -1 : m_writeEpoch;
}

PersistenceService::WriteTurn PersistenceService::writeTurn(LibraryFile file, SaveTicket ticket)
{
    const std::lock_guard guard(m_sequenceLock);
    qint64 &lastWritten = m_lastWrittenSequence[indexOf(file)];
    if (ticket.epoch != m_writeEpoch)
        return WriteTurn::StaleEpoch;
    if (ticket.sequence <= lastWritten)
        return WriteTurn::Superseded;
    // Recorded before the write, so that a save whose write fails still
    // keeps every older save of the file from landing.
    lastWritten = ticket.sequence;
    return WriteTurn::Write;
}

std::optional<StorageError> PersistenceService::writeIfCurrent(
    LibraryFile file, SaveTicket ticket, const QByteArray &bytes)
{
    return writeInTurn(file, ticket, [&](const QString &path) { return m_files.writeAtomically(path, bytes); });
}

std::optional<StorageError> PersistenceService::writeIfCurrent(
    LibraryFile file, SaveTicket ticket, const AtomicFile::Contents &contents)
{
    return writeInTurn(
        file, ticket, [&](const QString &path) { return m_files.writeContentsAtomically(path, contents); });
}

std::optional<StorageError> PersistenceService::writeInTurn(
    LibraryFile file, SaveTicket ticket, const std::function<std::optional<FileError>(const QString &)> &write)
{
    const std::lock_guard guard(m_writeLock);
    const QString path = filePath(file);
    if (m_keptUnreadable[indexOf(file)])
        return StorageError::keptUnreadableFile(path);
    switch (writeTurn(file, ticket)) {
    case WriteTurn::StaleEpoch:
        return std::nullopt;
    case WriteTurn::Superseded:
        // A newer save already wrote its bytes; its failure is this save's too,
        // or a caller waiting on this one would hear of success.
        return m_lastWriteError[indexOf(file)];
    case WriteTurn::Write:
        break;
    }
    std::optional<StorageError> &outcome = m_lastWriteError[indexOf(file)];
    outcome.reset();
    try {
        if (const std::optional<FileError> error = write(path))
            outcome = StorageError::writing(*error);
    } catch (const nlohmann::json::exception &error) {
        // Encoded while written: the file keeps its old contents.
        outcome = StorageError::encoding(fileNameOf(file), QString::fromUtf8(error.what()));
    }
    return outcome;
}

std::variant<std::monostate, std::unique_ptr<QFile>, StorageError> PersistenceService::openExisting(LibraryFile file)
{
    const QString path = filePath(file);
    if (!m_files.exists(path))
        return std::monostate {};
    auto opened = m_files.openForReading(path);
    if (const auto *error = std::get_if<FileError>(&opened))
        return StorageError::reading(*error);
    return std::get<std::unique_ptr<QFile>>(std::move(opened));
}

QByteArray PersistenceService::wholeFile(QFile &file)
{
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SourceReadError(file.errorString());
    return bytes;
}

namespace {

QString salvageNote(const SalvagedRecords &salvaged)
{
    QString note
        = QStringLiteral("%1 of its entries were read and kept; %2 could not be read and are only in that copy.")
              .arg(salvaged.kept)
              .arg(salvaged.onlyInCopy);
    if (salvaged.brokeOff)
        note += QStringLiteral(" The file breaks off early; whatever follows is only in that copy too.");
    return note;
}

} // namespace

StorageError PersistenceService::keepUnusableFile(LibraryFile file, qint64 epochOfRead, const StorageError &cause)
{
    const std::lock_guard guard(m_writeLock);
    const QString path = filePath(file);
    // A restore that committed since the read put a new file at the path;
    // the next load reads that one.
    if (epochOfRead != currentEpoch())
        return cause.withNote(QStringLiteral("A restored library has replaced it since."));
    const QString keptPath = directoryPath() + u'/' + QFileInfo(path).completeBaseName()
        + QStringLiteral("-unreadable-") + JsonText::uuidText(QUuid::createUuid()) + QStringLiteral(".json");
    if (const std::optional<FileError> moveError = m_files.move(path, keptPath)) {
        m_keptUnreadable[indexOf(file)] = true;
        return cause.withNote(QStringLiteral("It was left in place and will not be overwritten."));
    }
    StorageError setAside = cause.withNote(QStringLiteral("It was kept as “%1”.").arg(keptPath));
    if (cause.salvaged)
        setAside = setAside.withNote(salvageNote(*cause.salvaged));
    setAside.setAsidePath = keptPath;
    return setAside;
}

QList<Snippet> PersistenceService::loadSnippets(const QByteArray &bytes)
{
    const Json json = JsonText::parse(bytes);
    if (!json.is_array())
        throw JsonDecodeError("expected an array, found " + JsonText::typeName(json));
    QList<Snippet> snippets;
    snippets.reserve(qsizetype(json.size()));
    qint64 dropped = 0;
    for (const Json &element : json) {
        if (!element.is_object()) {
            ++dropped;
            continue;
        }
        try {
            snippets.append(element.get<Snippet>());
        } catch (const std::exception &error) {
            ++dropped;
            qCInfo(lcPersistenceLoad, "Skipping malformed snippet during load: %s", error.what());
        }
    }
    if (dropped > 0)
        qCInfo(lcPersistenceLoad, "Dropped %lld malformed snippet(s) during load.", static_cast<long long>(dropped));
    return snippets;
}

ReadRecords<Snippet> PersistenceService::readSnippets(QIODevice &file)
{
    // One time for the records without a date; the clock costs more than
    // a record's other values.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return LibraryRecords::read<Snippet>(
        file, [&now](const Json &json) { return snippetFromJson(json, now, UnreadableValue::Refuse); });
}

ReadRecords<SnippetVersion> PersistenceService::readVersions(QIODevice &file)
{
    return LibraryRecords::read<SnippetVersion>(file, [](const Json &json) { return json.get<SnippetVersion>(); });
}

ReadRecords<SnippetGroup> PersistenceService::readGroups(QIODevice &file)
{
    return LibraryRecords::read<SnippetGroup>(file, [](const Json &json) { return json.get<SnippetGroup>(); });
}
