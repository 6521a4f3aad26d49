#include "transfer/ImportFile.h"

#include "transfer/ImportError.h"
#include "transfer/ImportLimits.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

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
    const qint64 size = file.size();
    if (size > limit)
        tooLarge(name, limit);
    // Room for the size found and a byte more, which tells a file that has
    // grown since (or a pipe, whose size is 0): that one is read on, in
    // growing room, up to one byte past the limit.
    QByteArray bytes(size + 1, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit)
                tooLarge(name, limit);
            bytes.resize(std::min(limit + 1, 2 * filled));
        }
        const qint64 read = file.read(bytes.data() + filled, bytes.size() - filled);
        if (file.error() != QFileDevice::NoError)
            throw ImportError::fileUnreadable(name, file.errorString());
        if (read <= 0)
            break;
        filled += read;
    }
    bytes.truncate(filled);
    return bytes;
}

QByteArray read(const QString &path)
{
    return read(path, ImportLimits::maxFileBytes);
}

} // namespace ImportFile
