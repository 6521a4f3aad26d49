#include "base/DataFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace DataFolder {

QString path()
{
    const QString overridden = qEnvironmentVariable("VERBATIX_DATA_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QStringLiteral("/Verbatix"));
}

} // namespace DataFolder
