#include "app/BusActionError.h"

QString BusActionError::description() const
{
    switch (kind) {
    case Kind::SnippetNotFound:
        return QStringLiteral("No active snippet matched '") + text + QStringLiteral("'.");
    case Kind::ClipboardItemOutOfRange:
        return QStringLiteral("No clipboard history entry exists at slot ") + QString::number(slot) + u'.';
    case Kind::SnippetNotExpandable:
        return QStringLiteral("Snippet '") + text + QStringLiteral("' is disabled or in a disabled group.");
    case Kind::InvalidAbbreviation:
        return QStringLiteral("Abbreviation cannot be empty or contain control characters.");
    case Kind::EmptyContent:
        return QStringLiteral("Snippet content cannot be empty.");
    case Kind::SnippetNotSaved:
        return QStringLiteral("The snippet was added, but the library could not be written: ") + text;
    }
    return {};
}

QString BusActionError::caseName() const
{
    switch (kind) {
    case Kind::SnippetNotFound:
        return QStringLiteral("SnippetNotFound");
    case Kind::ClipboardItemOutOfRange:
        return QStringLiteral("ClipboardItemOutOfRange");
    case Kind::SnippetNotExpandable:
        return QStringLiteral("SnippetNotExpandable");
    case Kind::InvalidAbbreviation:
        return QStringLiteral("InvalidAbbreviation");
    case Kind::EmptyContent:
        return QStringLiteral("EmptyContent");
    case Kind::SnippetNotSaved:
        return QStringLiteral("SnippetNotSaved");
    }
    return {};
}
