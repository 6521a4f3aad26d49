#include "base/AtomicFile.h"

#include <QSaveFile>

namespace AtomicFile {

std::optional<FileError> write(const QString &path, const QByteArray &bytes)
{
    return write(path, [&bytes](QIODevice &file) { return file.write(bytes) == bytes.size(); });
}

std::optional<FileError> write(const QString &path, const Contents &contents)
{
    // Unless committed, the temporary file goes with this object, also when
    // the contents throw.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return FileError{path, file.errorString()};
    // The bytes sit in the file's buffer until flushed, and a commit whose
    // flush fails on a full disk still renames the empty temporary file over
    // the old one; flushing first catches that and keeps the old file.
    if (!contents(file) || !file.flush()) {
        const QString detail = file.errorString();
        file.cancelWriting();
        return FileError{path, detail};
    }
    if (!file.commit())
        return FileError{path, file.errorString()};
    return std::nullopt;
}

} // namespace AtomicFile
