#include "platform/Pasteboard.h"

Pasteboard::~Pasteboard() = default;

std::optional<PasteboardContent> Pasteboard::snapshot(Selection selection)
{
    return read(selection, [](const QStringList &offered) { return offered; });
}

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
    static const QString plainText = QStringLiteral("text/plain");
    const std::optional<PasteboardContent> content = pasteboard.read(selection, [](const QStringList &offered) {
        return offered.contains(plainText) ? QStringList {plainText} : QStringList();
    });
    return content ? plainTextIn(*content) : std::nullopt;
}
