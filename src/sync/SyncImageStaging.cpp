#include "sync/SyncImageStaging.h"

#include "sync/SyncRecordMapping.h"

#include "base/AtomicFile.h"
#include "base/Json.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

SyncImageStaging::SyncImageStaging(ImageReader readImage)
    : m_readImage(std::move(readImage))
    , m_folder(QDir::tempPath() + QStringLiteral("/verbatix-sync-XXXXXX"))
{ }

QString SyncImageStaging::temporaryImagePath(const QUuid &snippetId) const
{
    return m_folder.filePath(
        JsonText::uuidText(snippetId) + u'-' + JsonText::uuidText(QUuid::createUuid()) + QStringLiteral(".png"));
}

QCoro::Task<SyncResult<std::optional<QString>>> SyncImageStaging::stage(const Snippet &snippet)
{
    if (snippet.contentType != ContentType::Image)
        co_return std::optional<QString> {};
    // Named before the wait: the staging may be gone when the read ends.
    const QString path = temporaryImagePath(snippet.id);
    QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(
        [reader = m_readImage, id = snippet.id, own = snippet.imageData]() -> std::optional<QByteArray> {
            return own ? own : reader(id);
        });
    const std::optional<QByteArray> bytes = co_await reading;
    if (!bytes) {
        if (snippet.imageFileName)
            co_return SyncImageAssetError::missingLocalBytes(snippet.id);
        co_return std::optional<QString> {};
    }
    QFuture<std::optional<FileError>> writing
        = QtConcurrent::run([path, bytes] { return AtomicFile::write(path, *bytes); });
    const std::optional<FileError> failed = co_await writing;
    if (failed)
        co_return SyncImageAssetError::temporaryWriteFailed(snippet.id, failed->detail);
    co_return std::optional<QString>(path);
}

QCoro::Task<> SyncImageStaging::discard(std::optional<QString> path)
{
    if (path) {
        QFuture<void> removing = QtConcurrent::run([path] { QFile::remove(*path); });
        co_await removing;
    }
}

QCoro::Task<SyncResult<std::optional<QByteArray>>> SyncImageStaging::download(const CloudRecord &record)
{
    const CloudAsset *asset = record.get<CloudAsset>(SyncRecordMapping::imageAssetField);
    if (!asset || asset->filePath.isEmpty())
        co_return std::optional<QByteArray> {};
    // The copy keeps a downloaded file alive while it is read.
    QFuture<std::variant<QByteArray, QString>> reading = QtConcurrent::run([copy = *asset] {
        QFile file(copy.filePath);
        if (!file.open(QIODevice::ReadOnly))
            return std::variant<QByteArray, QString>(file.errorString());
        return std::variant<QByteArray, QString>(file.readAll());
    });
    const std::variant<QByteArray, QString> read = co_await reading;
    if (const QString *error = std::get_if<QString>(&read))
        co_return SyncImageAssetError::downloadedAssetUnreadable(record.recordName, *error);
    co_return std::optional<QByteArray>(std::get<QByteArray>(read));
}
