#include "base/AtomicFile.h"

#include <QSaveFile>

namespace AtomicFile {

std::optional<FileError> write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return FileError{path, file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        const QString detail = file.errorString();
        file.cancelWriting();
        return FileError{path, detail};
    }
    if (!file.commit())
        return FileError{path, file.errorString()};
    return std::nullopt;
}

} // namespace AtomicFile
