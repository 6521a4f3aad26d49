#include "ui/library/SnippetListViewModel.h"

#include "storage/SnippetStore.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

SnippetListViewModel::SnippetListViewModel(
    SnippetStore &store, std::chrono::milliseconds searchDebounce, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_isLoading(store.isLoading())
    , m_lastError(store.lastError())
{
    m_searchDebounce.setSingleShot(true);
    m_searchDebounce.setInterval(searchDebounce);
    connect(&m_searchDebounce, &QTimer::timeout, this, [this] {
        if (m_searchText == m_settledSearchText)
            return;
        m_settledSearchText = m_searchText;
        noteViewChange();
    });
    connect(&store, &SnippetStore::snippetsChanged, this, &SnippetListViewModel::scheduleRecompute);
    connect(&store, &SnippetStore::groupsChanged, this, &SnippetListViewModel::scheduleRecompute);
    // The mirrors follow the store one turn late, like every other output.
    connect(
        &store, &SnippetStore::isLoadingChanged, this,
        [this] {
            m_isLoading = m_store.isLoading();
            emit isLoadingChanged();
        },
        Qt::QueuedConnection);
    // Each error as it was reported: a save that succeeds meanwhile must not
    // hide an error reported before it.
    connect(&store, &SnippetStore::lastErrorChanged, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this, error = m_store.lastError()] {
                m_lastError = error;
                emit lastErrorChanged();
            },
            Qt::QueuedConnection);
    });
    recompute();
}

SnippetListViewModel::~SnippetListViewModel() = default;

void SnippetListViewModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    m_searchDebounce.start();
}

void SnippetListViewModel::setSelectedSidebarItem(const std::optional<SidebarItem> &item)
{
    const bool changed = item != m_selectedSidebarItem;
    m_selectedSidebarItem = item;
    if (changed)
        emit selectedSidebarItemChanged();
    noteViewChange();
}

void SnippetListViewModel::setSortOrder(SortOrder order)
{
    const bool changed = order != m_sortOrder;
    m_sortOrder = order;
    if (changed)
        emit sortOrderChanged();
    noteViewChange();
}

void SnippetListViewModel::setEditedSnippet(const std::optional<QUuid> &id)
{
    if (id == m_editedSnippetId)
        return;
    m_editedSnippetId = id;
    // A row kept for the editor that closed goes.
    if (m_keptEditedRow)
        scheduleRecompute();
}

void SnippetListViewModel::noteViewChange()
{
    m_viewChanged = true;
    scheduleRecompute();
}

void SnippetListViewModel::scheduleRecompute()
{
    if (m_recomputeQueued)
        return;
    m_recomputeQueued = true;
    QMetaObject::invokeMethod(this, &SnippetListViewModel::recompute, Qt::QueuedConnection);
}

void SnippetListViewModel::recompute()
{
    m_recomputeQueued = false;
    const QList<SnippetGroup> groups = SnippetListQuery::sortedGroups(m_store.groups());
    const std::optional<SidebarItem> item = SnippetListQuery::validatedSidebarItem(m_selectedSidebarItem, groups);
    if (item != m_selectedSidebarItem)
        setSelectedSidebarItem(item);
    SnippetListContents contents
        = SnippetListQuery::compute(m_store.snippets(), groups, m_settledSearchText, item, m_sortOrder, m_textOrder);
    m_keptEditedRow = !std::exchange(m_viewChanged, false)
        && keepEditedRow(contents.displayedSnippets, m_contents.displayedSnippets);
    m_contents = std::move(contents);
    emit contentsChanged();
}

// The row stays where it was, with the snippet as stored now, as long as the
// snippet stays on the same side of Recently Deleted as the view.
bool SnippetListViewModel::keepEditedRow(QList<Snippet> &displayed, const QList<Snippet> &previouslyDisplayed) const
{
    if (!m_editedSnippetId)
        return false;
    const QUuid &id = *m_editedSnippetId;
    const auto hasId = [&](const Snippet &snippet) { return snippet.id == id; };
    const auto previous = std::find_if(previouslyDisplayed.cbegin(), previouslyDisplayed.cend(), hasId);
    if (previous == previouslyDisplayed.cend() || std::any_of(displayed.cbegin(), displayed.cend(), hasId))
        return false;
    const std::optional<Snippet> stored = m_store.snippet(id);
    if (!stored || stored->isDeleted() != isViewingRecentlyDeleted())
        return false;
    displayed.insert(std::min(previous - previouslyDisplayed.cbegin(), displayed.size()), *stored);
    return true;
}

void SnippetListViewModel::reveal(const Snippet &snippet)
{
    if (!shows(snippet, QString()))
        setSelectedSidebarItem(SidebarItem::allSnippets());
    if (!shows(snippet, m_searchText)) {
        m_searchDebounce.stop();
        m_searchText.clear();
        m_settledSearchText.clear();
        emit searchTextChanged();
        noteViewChange();
    }
}

// Whether the sidebar's choice and the search let the snippet through. Asked
// of the snippet alone: a new snippet is never among the most or recently
// used, so the limit of those lists cannot matter.
bool SnippetListViewModel::shows(const Snippet &snippet, const QString &searchText) const
{
    const QList<SnippetGroup> groups = SnippetListQuery::sortedGroups(m_store.groups());
    return !SnippetListQuery::compute({snippet}, groups, searchText,
        SnippetListQuery::validatedSidebarItem(m_selectedSidebarItem, groups), m_sortOrder, m_textOrder)
                .displayedSnippets.isEmpty();
}

bool SnippetListViewModel::isViewingRecentlyDeleted() const
{
    return m_selectedSidebarItem == SidebarItem::recentlyDeleted();
}

Snippet SnippetListViewModel::currentSnippet(const Snippet &snippet) const
{
    return m_store.snippet(snippet.id).value_or(snippet);
}

Snippet SnippetListViewModel::createNewSnippet()
{
    const bool inGroup = m_selectedSidebarItem && m_selectedSidebarItem->isGroup();
    return createSnippet(inGroup ? std::optional(m_selectedSidebarItem->groupId) : std::nullopt);
}

Snippet SnippetListViewModel::createSnippet(const std::optional<QUuid> &groupId)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.groupId = groupId;
    snippet.createdAt = QDateTime::currentDateTimeUtc();
    snippet.modifiedAt = QDateTime::currentDateTimeUtc();
    m_store.addSnippet(snippet);
    return snippet;
}

void SnippetListViewModel::createGroup(const QString &name, const std::optional<QUuid> &parentId)
{
    // One more than the highest order, not the number of groups: after a
    // deletion left a gap, a count would sort the new group among the old.
    const QList<SnippetGroup> &existing = m_store.groups();
    const auto highest = std::max_element(existing.begin(), existing.end(),
        [](const SnippetGroup &a, const SnippetGroup &b) { return a.sortOrder < b.sortOrder; });
    SnippetGroup group;
    group.id = QUuid::createUuid();
    group.name = name;
    group.parentId = parentId;
    group.sortOrder = highest == existing.end() ? 0 : highest->sortOrder + 1;
    group.createdAt = QDateTime::currentDateTimeUtc();
    group.modifiedAt = group.createdAt;
    m_store.addGroup(group);
}

void SnippetListViewModel::deleteGroup(const SnippetGroup &group)
{
    m_store.deleteGroup(group.id, false);
    if (m_selectedSidebarItem == SidebarItem::group(group.id))
        setSelectedSidebarItem(SidebarItem::allSnippets());
}

bool SnippetListViewModel::moveSnippets(const QStringList &ids, const std::optional<QUuid> &groupId)
{
    const QList<Snippet> active = m_store.activeSnippets();
    bool moved = false;
    for (const QString &text : ids) {
        const QUuid id = QUuid::fromString(text);
        if (id.isNull())
            continue;
        const auto found = std::find_if(active.begin(), active.end(), [&](const Snippet &s) { return s.id == id; });
        if (found == active.end())
            continue;
        Snippet snippet = *found;
        snippet.groupId = groupId;
        m_store.updateSnippet(snippet, false, false);
        moved = true;
    }
    return moved;
}
