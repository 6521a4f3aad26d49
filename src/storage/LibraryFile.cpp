#include "storage/LibraryFile.h"

QString fileNameOf(LibraryFile file)
{
    switch (file) {
    case LibraryFile::Snippets:
        return QStringLiteral("snippets.json");
    case LibraryFile::Groups:
        return QStringLiteral("groups.json");
    case LibraryFile::Settings:
        return QStringLiteral("settings.json");
    case LibraryFile::Versions:
        return QStringLiteral("versions.json");
    }
    Q_UNREACHABLE();
    return {};
}
