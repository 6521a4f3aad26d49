#include "clipboard/ClipboardHistoryPersistenceWriter.h"

#include "base/AtomicFile.h"
#include "clipboard/ClipboardHistoryCipher.h"

#include <QDir>
#include <QFileInfo>

ClipboardHistoryPersistenceWriter::ClipboardHistoryPersistenceWriter(ClipboardHistoryCipher &cipher)
    : m_cipher(cipher)
{ }

std::optional<ClipboardHistoryWriteFailure> ClipboardHistoryPersistenceWriter::write(
    const QList<ClipboardHistoryItem> &items, qint64 generation, const QString &path)
{
    if (latestCommittedGeneration() > generation)
        return std::nullopt;
    // Sealing asks the keyring for the key, which may take its time: the
    // lock is not held meanwhile, so that a flush or the main thread never
    // waits on the keyring through it.
    const auto sealed = m_cipher.encrypt(ClipboardHistoryPayload::encode(items));
    if (const auto *error = std::get_if<ClipboardCipherError>(&sealed))
        return ClipboardHistoryWriteFailure {error->detail, error->keyringLocked};
    const std::lock_guard guard(m_lock);
    if (generation < m_latestCommittedGeneration)
        return std::nullopt;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return ClipboardHistoryWriteFailure {QStringLiteral("cannot create the folder %1").arg(folder)};
    if (const std::optional<FileError> error = AtomicFile::write(path, std::get<QByteArray>(sealed)))
        return ClipboardHistoryWriteFailure {error->detail};
    m_latestCommittedGeneration = generation;
    return std::nullopt;
}

qint64 ClipboardHistoryPersistenceWriter::latestCommittedGeneration() const
{
    const std::lock_guard guard(m_lock);
    return m_latestCommittedGeneration;
}
