#include "platform/Pasteboard.h"

Pasteboard::~Pasteboard() = default;

PasteboardContent plainTextContent(const QString &text)
{
    return {{QStringLiteral("text/plain"), text.toUtf8()}};
}

std::optional<QString> plainTextOf(Pasteboard &pasteboard, Pasteboard::Selection selection)
{
    const std::optional<PasteboardContent> content = pasteboard.snapshot(selection);
    if (!content)
        return std::nullopt;
    for (const PasteboardItem &item : *content) {
        if (item.format == u"text/plain")
            return QString::fromUtf8(item.data);
    }
    return std::nullopt;
}
