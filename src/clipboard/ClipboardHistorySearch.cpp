#include "clipboard/ClipboardHistorySearch.h"

#include "base/UnicodeText.h"

#include <QSet>

QList<ClipboardHistoryItem> ClipboardHistorySearch::search(
    const QList<ClipboardHistoryItem> &items, const QString &query)
{
    if (query.isEmpty())
        return items;
    const QString needle = UnicodeText::toLower(query);
    QList<ClipboardHistoryItem> found;
    for (const ClipboardHistoryItem &item : items) {
        const Forms &forms = formsOf(item);
        if (forms.lowerContent.contains(needle) || forms.lowerName.contains(needle)
            || forms.lowerBundleId.contains(needle))
            found.append(item);
    }
    return found;
}

const QString &ClipboardHistorySearch::canonicalContent(const ClipboardHistoryItem &item)
{
    return formsOf(item).canonical;
}

void ClipboardHistorySearch::keepOnly(const QList<ClipboardHistoryItem> &items)
{
    QSet<QUuid> kept;
    for (const ClipboardHistoryItem &item : items)
        kept.insert(item.id);
    m_forms.removeIf([&kept](const QHash<QUuid, Forms>::iterator &entry) { return !kept.contains(entry.key()); });
}

const ClipboardHistorySearch::Forms &ClipboardHistorySearch::formsOf(const ClipboardHistoryItem &item)
{
    auto found = m_forms.find(item.id);
    if (found != m_forms.end() && found->content == item.content)
        return *found;
    Forms forms {
        .content = item.content,
        .canonical = UnicodeText::canonicalKey(item.content),
        .lowerContent = UnicodeText::toLower(item.content),
        .lowerName = item.sourceAppName ? UnicodeText::toLower(*item.sourceAppName) : QString(),
        .lowerBundleId = item.sourceAppBundleId ? UnicodeText::toLower(*item.sourceAppBundleId) : QString(),
    };
    return *m_forms.insert(item.id, std::move(forms));
}
