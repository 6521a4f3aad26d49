#include "ui/panels/ClipboardHistoryRowText.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"
#include "ui/panels/RelativeAge.h"

namespace ClipboardHistoryRowText {

namespace {
constexpr qsizetype previewLength = 50;
} // namespace

QString previewText(const QString &content)
{
    QString text = UnicodeText::trimmedWhitespace(content);
    text.replace(u'\n', u' ');
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    if (Graphemes::count(text) <= previewLength)
        return text;
    return text.left(Graphemes::indexOfOffset(text, previewLength)) + QStringLiteral("...");
}

QString age(const ClipboardHistoryItem &item, const QDateTime &now)
{
    return RelativeAge::shortText(item.timestamp, now);
}

QString length(const ClipboardHistoryItem &item)
{
    return QStringLiteral("%1 chars").arg(Graphemes::count(item.content));
}

QString accessibleLabel(const ClipboardHistoryItem &item, const QDateTime &now)
{
    QString label = previewText(item.content) + QStringLiteral(", ") + age(item, now);
    if (item.sourceAppName)
        label += QStringLiteral(", from ") + *item.sourceAppName;
    return label;
}

bool isMultiline(const ClipboardHistoryItem &item)
{
    return item.content.contains(u'\n');
}

} // namespace ClipboardHistoryRowText
