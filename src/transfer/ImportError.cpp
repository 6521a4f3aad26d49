#include "transfer/ImportError.h"

#include "transfer/ImportLimits.h"

#include <QLocale>

namespace {

QString counted(qint64 number)
{
    return QLocale(QLocale::English).toString(number);
}

} // namespace

ImportError ImportError::notUtf8(const QString &fileName)
{
    return fileUnreadable(fileName, QStringLiteral("The text is not UTF-8."));
}

ImportError ImportError::tooManyCharacters()
{
    return refused(QStringLiteral("This file would create more than ") + counted(ImportLimits::maxContentCharacters)
        + QStringLiteral(" characters of snippets."));
}

ImportError ImportError::tooManyValues()
{
    return refused(QStringLiteral("This file is too large to import: it holds more than ")
        + counted(ImportLimits::maxNodes) + QStringLiteral(" values."));
}

ImportError ImportError::tooManyVariables()
{
    return refused(QStringLiteral("This file defines more than ") + counted(ImportLimits::maxVariables)
        + QStringLiteral(" variables, too many to import."));
}

ImportError ImportError::outOfMemory()
{
    return refused(QStringLiteral("There was not enough memory to import this file."));
}

QString ImportError::description() const
{
    switch (kind) {
    case Kind::InvalidFormat:
        return QStringLiteral("The file format is not recognized as a valid ") + payload + QStringLiteral(" export.");
    case Kind::ParseError:
        return QStringLiteral("Parse error: ") + payload;
    case Kind::UnsupportedVersion:
        return QStringLiteral("This ") + payload + QStringLiteral(" export version is not supported.");
    case Kind::FileNotFound:
        return QStringLiteral("The import file could not be found.");
    case Kind::FileUnreadable:
        return QStringLiteral("The file \u201C") + payload + QStringLiteral("\u201D could not be read: ") + detail;
    case Kind::Refused:
        return payload;
    }
    return {};
}
