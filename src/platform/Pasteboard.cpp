#include "platform/Pasteboard.h"

Pasteboard::~Pasteboard() = default;

PasteboardContent plainTextContent(const QString &text)
{
    return {{QStringLiteral("text/plain"), text.toUtf8()}};
}
