#include "clipboard/ClipboardHistoryPersistenceWriter.h"

#include "base/AtomicFile.h"
#include "clipboard/ClipboardHistoryCipher.h"
#include "clipboard/ClipboardHistoryStore.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

QList<ClipboardHistoryItem> firstOfEachId(const QList<ClipboardHistoryItem> &items)
{
    QList<ClipboardHistoryItem> kept;
    QSet<QUuid> ids;
    for (const ClipboardHistoryItem &item : items) {
        if (!ids.contains(item.id)) {
            ids.insert(item.id);
            kept.append(item);
        }
    }
    return kept;
}

} // namespace

ClipboardHistoryPersistenceWriter::ClipboardHistoryPersistenceWriter(ClipboardHistoryCipher &cipher)
    : m_cipher(cipher)
{ }

bool ClipboardHistoryPersistenceWriter::isStored(const ClipboardHistoryItem &item) const
{
    const auto stored = m_storedContents.constFind(item.id);
    if (stored == m_storedContents.cend())
        return false;
    // Mostly the very text the history holds, shared: no need to compare
    // a megabyte.
    return stored->constData() == item.content.constData() ? stored->size() == item.content.size()
                                                           : *stored == item.content;
}

void ClipboardHistoryPersistenceWriter::adoptStored(const QList<ClipboardHistoryItem> &items)
{
    const std::lock_guard guard(m_lock);
    for (const ClipboardHistoryItem &item : items)
        m_storedContents.insert(item.id, item.content);
}

std::optional<ClipboardHistoryWriteFailure> ClipboardHistoryPersistenceWriter::write(
    const QList<ClipboardHistoryItem> &items, qint64 generation, const QString &path)
{
    const QList<ClipboardHistoryItem> kept = firstOfEachId(items);
    const QString folder = ClipboardHistoryStore::itemFolder(path);
    for (;;) {
        if (latestCommittedGeneration() > generation)
            return std::nullopt;
        const QList<ClipboardHistoryItem> unstored = unstoredItems(kept, folder);
        // Sealing asks the keyring for the key, which may take its time: the
        // lock is not held meanwhile, so that a flush or the main thread never
        // waits on the keyring through it.
        QList<QByteArray> payloads {ClipboardHistoryStore::encodeIndex(kept)};
        for (const ClipboardHistoryItem &item : unstored)
            payloads.append(ClipboardHistoryStore::encodeItem(item));
        auto sealed = m_cipher.encryptEach(payloads);
        if (const auto *error = std::get_if<ClipboardCipherError>(&sealed))
            return ClipboardHistoryWriteFailure {error->detail, error->keyringLocked};
        QList<QByteArray> files = std::get<QList<QByteArray>>(std::move(sealed));
        const QByteArray index = files.takeFirst();

        const std::lock_guard guard(m_lock);
        if (generation < m_latestCommittedGeneration)
            return std::nullopt;
        // Another write may have removed a file this one counted on: seal
        // again.
        const bool lostOne = std::any_of(kept.cbegin(), kept.cend(), [&](const ClipboardHistoryItem &item) {
            return !isStored(item)
                && std::none_of(unstored.cbegin(), unstored.cend(), [&](const auto &own) { return own.id == item.id; });
        });
        if (lostOne)
            continue;
        if (std::optional<ClipboardHistoryWriteFailure> failure = commit(unstored, files, index, path))
            return failure;
        m_latestCommittedGeneration = generation;
        removeUnnamed(kept, folder);
        return std::nullopt;
    }
}

QList<ClipboardHistoryItem> ClipboardHistoryPersistenceWriter::unstoredItems(
    const QList<ClipboardHistoryItem> &items, const QString &folder)
{
    const std::lock_guard guard(m_lock);
    const QSet<QUuid> onDisk = ClipboardHistoryStore::itemFilesIn(folder);
    QList<ClipboardHistoryItem> unstored;
    for (const ClipboardHistoryItem &item : items) {
        if (!onDisk.contains(item.id))
            m_storedContents.remove(item.id);
        if (!isStored(item))
            unstored.append(item);
    }
    return unstored;
}

std::optional<ClipboardHistoryWriteFailure> ClipboardHistoryPersistenceWriter::commit(
    const QList<ClipboardHistoryItem> &unstored, const QList<QByteArray> &sealedItems, const QByteArray &sealedIndex,
    const QString &path)
{
    const QString folder = ClipboardHistoryStore::itemFolder(path);
    if (!QDir().mkpath(folder))
        return ClipboardHistoryWriteFailure {QStringLiteral("cannot create the folder %1").arg(folder)};
    for (qsizetype index = 0; index < unstored.size(); ++index) {
        const ClipboardHistoryItem &item = unstored.at(index);
        if (const std::optional<FileError> error
            = AtomicFile::write(ClipboardHistoryStore::itemPath(folder, item.id), sealedItems.at(index)))
            return ClipboardHistoryWriteFailure {error->detail};
        m_storedContents.insert(item.id, item.content);
    }
    // Every item it names is on disk: the index may go.
    if (const std::optional<FileError> error = AtomicFile::write(path, sealedIndex))
        return ClipboardHistoryWriteFailure {error->detail};
    return std::nullopt;
}

void ClipboardHistoryPersistenceWriter::removeUnnamed(const QList<ClipboardHistoryItem> &named, const QString &folder)
{
    QSet<QUuid> ids;
    for (const ClipboardHistoryItem &item : named)
        ids.insert(item.id);
    // What the index no longer names: dropped, deleted, cleared, or left by
    // a write that never reached its index. A file that cannot be removed
    // now is tried again by the next write.
    for (const QUuid &id : ClipboardHistoryStore::itemFilesIn(folder)) {
        if (!ids.contains(id))
            QFile::remove(ClipboardHistoryStore::itemPath(folder, id));
    }
    m_storedContents.removeIf([&ids](const auto &stored) { return !ids.contains(stored.key()); });
}

qint64 ClipboardHistoryPersistenceWriter::latestCommittedGeneration() const
{
    const std::lock_guard guard(m_lock);
    return m_latestCommittedGeneration;
}
