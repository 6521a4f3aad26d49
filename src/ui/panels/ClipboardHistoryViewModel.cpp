#include "ui/panels/ClipboardHistoryViewModel.h"

#include "clipboard/ClipboardHistoryService.h"

ClipboardHistoryViewModel::ClipboardHistoryViewModel(
    ClipboardHistoryService &service, std::chrono::milliseconds searchDelay, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(searchDelay);
    connect(&m_searchDelay, &QTimer::timeout, this, &ClipboardHistoryViewModel::refreshFilteredItems);
    connect(&m_service, &ClipboardHistoryService::historyRevisionChanged, this, [this] {
        if (m_isShown)
            refreshFilteredItems();
    });
}

void ClipboardHistoryViewModel::shown()
{
    m_isShown = true;
    setSelectedIndex(0);
    refreshFilteredItems();
}

void ClipboardHistoryViewModel::hidden()
{
    m_isShown = false;
    m_searchDelay.stop();
}

void ClipboardHistoryViewModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    setSelectedIndex(0);
    if (m_isShown)
        m_searchDelay.start();
}

ClipboardHistoryViewModel::ContentState ClipboardHistoryViewModel::contentState() const
{
    if (historyIsEmpty())
        return ContentState::emptyHistory;
    return m_filteredItems.isEmpty() ? ContentState::noMatch : ContentState::list;
}

bool ClipboardHistoryViewModel::historyIsEmpty() const
{
    return m_service.history().isEmpty();
}

QString ClipboardHistoryViewModel::countText() const
{
    return QStringLiteral("%1 items").arg(m_filteredItems.size());
}

QString ClipboardHistoryViewModel::clearConfirmationMessage() const
{
    return QStringLiteral("This will remove all %1 items from clipboard history. This cannot be undone.")
        .arg(m_service.history().size());
}

void ClipboardHistoryViewModel::moveSelectionUp()
{
    if (m_selectedIndex >= 1)
        setSelectedIndex(m_selectedIndex - 1);
}

void ClipboardHistoryViewModel::moveSelectionDown()
{
    if (m_selectedIndex < m_filteredItems.size() - 1)
        setSelectedIndex(m_selectedIndex + 1);
}

bool ClipboardHistoryViewModel::pasteSelectedItem()
{
    const QList<ClipboardHistoryItem> results = m_service.search(m_searchText);
    const bool inRange = m_selectedIndex >= 0 && m_selectedIndex < results.size();
    m_filteredItems = results;
    emit filteredItemsChanged();
    if (!inRange)
        return false;
    m_service.paste(results[m_selectedIndex]);
    emit pasted();
    return true;
}

void ClipboardHistoryViewModel::pasteItem(const ClipboardHistoryItem &item, int position)
{
    setSelectedIndex(position);
    m_service.paste(item);
    emit pasted();
}

void ClipboardHistoryViewModel::pasteRowItem(const ClipboardHistoryItem &item)
{
    m_service.paste(item);
    emit pasted();
}

void ClipboardHistoryViewModel::deleteSelectedItem()
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_filteredItems.size())
        return;
    deleteItem(m_filteredItems[m_selectedIndex]);
}

void ClipboardHistoryViewModel::deleteItem(const ClipboardHistoryItem &item)
{
    // Taken before the service's change refreshes the rows.
    const qsizetype rowsBefore = m_filteredItems.size();
    const int selected = m_selectedIndex;
    m_service.deleteItem(item);
    setSelectedIndex(selected >= rowsBefore - 1 ? (rowsBefore >= 2 ? int(rowsBefore - 2) : 0) : selected);
    refreshFilteredItems();
}

void ClipboardHistoryViewModel::clearAll()
{
    m_service.clearHistory();
}

void ClipboardHistoryViewModel::refreshFilteredItems()
{
    m_filteredItems = m_service.search(m_searchText);
    emit filteredItemsChanged();
    if (m_filteredItems.isEmpty())
        setSelectedIndex(0);
    else
        setSelectedIndex(std::min(int(m_filteredItems.size()) - 1, std::max(m_selectedIndex, 0)));
}

void ClipboardHistoryViewModel::setSelectedIndex(int index)
{
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged(index);
}
