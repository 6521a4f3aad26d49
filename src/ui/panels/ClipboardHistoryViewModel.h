#pragma once

#include "clipboard/ClipboardHistoryItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class ClipboardHistoryService;

// The clipboard history panel's state without widgets: the search text, the
// rows that match it and the keyboard selection among them, and what choosing,
// deleting and clearing do. The rows follow the history at once and the
// typing after a pause of 100 ms; both only while the panel is shown.
class ClipboardHistoryViewModel final : public QObject
{
    Q_OBJECT

public:
    enum class ContentState { emptyHistory, list, noMatch };

    explicit ClipboardHistoryViewModel(ClipboardHistoryService &service,
        std::chrono::milliseconds searchDelay = std::chrono::milliseconds(100), QObject *parent = nullptr);

    // The panel came on screen: the selection goes back to the first row and
    // the rows are made afresh. Hidden: a pending search refresh is dropped.
    void shown();
    void hidden();

    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int selectedIndex() const { return m_selectedIndex; }
    const QList<ClipboardHistoryItem> &filteredItems() const { return m_filteredItems; }
    ContentState contentState() const;
    bool historyIsEmpty() const;
    // "3 items": the rows on screen, no singular form.
    QString countText() const;
    // The clear-all question, counting the whole history.
    QString clearConfirmationMessage() const;

    void moveSelectionUp();
    void moveSelectionDown();
    // Return: pastes the selected row of a fresh search; false when there is
    // none, and then the panel stays open.
    bool pasteSelectedItem();
    // A click on a row selects it and pastes it.
    void pasteItem(const ClipboardHistoryItem &item, int position);
    // A row's own paste button: pastes without moving the selection.
    void pasteRowItem(const ClipboardHistoryItem &item);
    void deleteSelectedItem();
    void deleteItem(const ClipboardHistoryItem &item);
    void clearAll();

signals:
    void filteredItemsChanged();
    void selectedIndexChanged(int index);
    void searchTextChanged();
    // An item went to the clipboard: the panel closes and pastes it.
    void pasted();

private:
    void refreshFilteredItems();
    void setSelectedIndex(int index);

    ClipboardHistoryService &m_service;
    QString m_searchText;
    int m_selectedIndex = 0;
    QList<ClipboardHistoryItem> m_filteredItems;
    QTimer m_searchDelay;
    bool m_isShown = false;
};
