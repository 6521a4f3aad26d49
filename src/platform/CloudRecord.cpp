#include "platform/CloudRecord.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// One folder per process, readable by the user alone (QTemporaryDir makes
// it 0700), holding the downloaded assets still in use.
const QTemporaryDir &downloadFolder()
{
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/verbatix-assets-XXXXXX"));
    return folder;
}

class DownloadedFile
{
public:
    explicit DownloadedFile(QString path)
        : m_path(std::move(path))
    { }
    DownloadedFile(const DownloadedFile &) = delete;
    DownloadedFile &operator=(const DownloadedFile &) = delete;
    ~DownloadedFile() { QFile::remove(m_path); }

private:
    QString m_path;
};

} // namespace

CloudAsset CloudAsset::downloaded(const QByteArray &bytes)
{
    const QString path = downloadFolder().filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QSaveFile file(path);
    if (!downloadFolder().isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        return CloudAsset {path, nullptr};
    }
    return CloudAsset {path, std::make_shared<const DownloadedFile>(path)};
}

std::optional<QByteArray> CloudAsset::readBytes() const
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
