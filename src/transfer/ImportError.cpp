#include "transfer/ImportError.h"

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
    }
    return {};
}
