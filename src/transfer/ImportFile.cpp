#include "transfer/ImportFile.h"

#include "transfer/ImportError.h"
#include "transfer/ImportLimits.h"

#include <QFile>
#include <QFileInfo>

namespace ImportFile {
namespace {

[[noreturn]] void tooLarge(const QString &name, qint64 limit)
{
    throw ImportError::parseError(
        u'\'' + name + QStringLiteral("' is larger than %1 MB, too large to import.").arg(limit / (1024 * 1024)));
}

} // namespace

QByteArray read(const QString &path, qint64 limit)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.exists())
        throw ImportError::fileNotFound();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportError::fileUnreadable(name, file.errorString());
    if (file.size() > limit)
        tooLarge(name, limit);
    // The size may change between the check and the read; reading one byte
    // past the limit tells.
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        throw ImportError::fileUnreadable(name, file.errorString());
    if (bytes.size() > limit)
        tooLarge(name, limit);
    return bytes;
}

QByteArray read(const QString &path)
{
    return read(path, ImportLimits::maxFileBytes);
}

} // namespace ImportFile
