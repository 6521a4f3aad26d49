#pragma once

#include "storage/SnippetStoreError.h"
#include "ui/library/SidebarItem.h"
#include "ui/library/SnippetListQuery.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

class SnippetStore;

// The logic behind one main window's sidebar and snippet list: what the list
// shows for the chosen sidebar item, search text and order, the groups in
// their order and the counts beside them, and the library actions that depend
// on the sidebar's choice.
//
// Every output is recomputed from the store's whole library. The first
// recompute runs in the constructor; later ones are queued, at most one per
// turn of the event loop, so observers see a change one turn after it. The
// search text is debounced and an unchanged search is dropped; assigning the
// sidebar item or the order always recomputes. Main thread only.
class SnippetListViewModel final : public QObject
{
    Q_OBJECT

public:
    using SortOrder = SnippetSortOrder;

    static constexpr std::chrono::milliseconds defaultSearchDebounce {120};

    explicit SnippetListViewModel(SnippetStore &store, std::chrono::milliseconds searchDebounce = defaultSearchDebounce,
        QObject *parent = nullptr);
    ~SnippetListViewModel() override;

    SnippetStore &store() const { return m_store; }

    // --- Inputs ---
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    const std::optional<SidebarItem> &selectedSidebarItem() const { return m_selectedSidebarItem; }
    void setSelectedSidebarItem(const std::optional<SidebarItem> &item);
    SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(SortOrder order);

    // --- Outputs of the last recompute ---
    const QList<Snippet> &displayedSnippets() const { return m_contents.displayedSnippets; }
    const QList<SnippetGroup> &groups() const { return m_contents.groups; }
    qsizetype totalSnippetCount() const { return m_contents.totalSnippetCount; }
    qsizetype recentlyUsedCount() const { return m_contents.recentlyUsedCount; }
    qsizetype mostUsedCount() const { return m_contents.mostUsedCount; }
    qsizetype unusedCount() const { return m_contents.unusedCount; }
    qsizetype recentlyDeletedCount() const { return m_contents.recentlyDeletedCount; }
    qsizetype groupCount(const QUuid &groupId) const { return m_contents.groupCounts.value(groupId); }

    // Mirrors of the store's state, one event-loop turn late.
    bool isLoading() const { return m_isLoading; }
    const std::optional<SnippetStoreError> &lastError() const { return m_lastError; }

    bool isViewingRecentlyDeleted() const;
    // The store's current copy of the snippet (Recently Deleted included),
    // else the snippet given.
    Snippet currentSnippet(const Snippet &snippet) const;

    // --- Actions ---
    // A blank snippet in the selected group, if a group is selected.
    Snippet createNewSnippet();
    Snippet createSnippet(const std::optional<QUuid> &groupId);
    // Listed after every existing group, whatever gaps earlier deletions left.
    void createGroup(const QString &name, const std::optional<QUuid> &parentId);
    // The snippet open beside the list, or none. While it is shown, an edit
    // that takes it out of the view's choice (a search, Unused, a group)
    // leaves its row in place, so that the editor stays on it; a change of
    // the view (sidebar item, search, order) or none lets it go.
    void setEditedSnippet(const std::optional<QUuid> &id);
    // Makes the list show a snippet just made: All Snippets when the sidebar's
    // choice leaves it out, no search (at once, without the debounce) when
    // the search does.
    void reveal(const Snippet &snippet);
    // The group and its subgroups go; their snippets stay, ungrouped.
    void deleteGroup(const SnippetGroup &group);
    // Moves the live snippets the texts name (upper- or lower-case UUIDs);
    // other texts are skipped. True when at least one snippet was saved.
    bool moveSnippets(const QStringList &ids, const std::optional<QUuid> &groupId);

signals:
    // After each recompute, once every output holds its new value.
    void contentsChanged();
    void searchTextChanged();
    void selectedSidebarItemChanged();
    void sortOrderChanged();
    void isLoadingChanged();
    void lastErrorChanged();

private:
    void scheduleRecompute();
    void recompute();
    bool shows(const Snippet &snippet, const QString &searchText) const;
    // Whether the row had to be put back.
    bool keepEditedRow(QList<Snippet> &displayed, const QList<Snippet> &previouslyDisplayed) const;
    void noteViewChange();

    SnippetStore &m_store;
    QString m_searchText;
    // The search text that has outlasted the debounce.
    QString m_settledSearchText;
    QTimer m_searchDebounce;
    std::optional<SidebarItem> m_selectedSidebarItem = SidebarItem::allSnippets();
    SortOrder m_sortOrder = SortOrder::Name;
    bool m_recomputeQueued = false;
    std::optional<QUuid> m_editedSnippetId;
    // The view changed since the last recompute: the rows are the view's own.
    bool m_viewChanged = false;
    bool m_keptEditedRow = false;
    bool m_isLoading = false;
    std::optional<SnippetStoreError> m_lastError;
    LocaleTextOrder m_textOrder;
    SnippetListContents m_contents;
};
