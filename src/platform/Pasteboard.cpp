#include "platform/Pasteboard.h"

Pasteboard::~Pasteboard() = default;

PasteboardContent plainTextContent(const QString &text)
{
    return {{QStringLiteral("text/plain"), text.toUtf8()}};
}

std::optional<QString> plainTextIn(const PasteboardContent &content)
{
    for (const PasteboardItem &item : content) {
        if (item.format == u"text/plain")
            return QString::fromUtf8(item.data);
    }
    return std::nullopt;
}

std::optional<QString> plainTextOf(Pasteboard &pasteboard, Pasteboard::Selection selection)
{
    const std::optional<PasteboardContent> content = pasteboard.snapshot(selection);
    return content ? plainTextIn(*content) : std::nullopt;
}
