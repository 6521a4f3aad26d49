#include "ui/panels/QuickSearchViewModel.h"

#include "expansion/AccessibilityService.h"
#include "storage/SnippetStore.h"

QuickSearchViewModel::QuickSearchViewModel(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(m_collaborators.debounce);
    connect(&m_debounce, &QTimer::timeout, this, &QuickSearchViewModel::performSearch);
    connect(&m_collaborators.accessibility, &AccessibilityService::isAccessibilityEnabledChanged, this,
        &QuickSearchViewModel::isAccessibilityEnabledChanged);
    performSearch();
}

void QuickSearchViewModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

void QuickSearchViewModel::updateSearchText(const QString &text)
{
    setSearchText(text);
    setSelectedIndex(0);
    m_debounce.stop();
    if (text.isEmpty())
        performSearch();
    else
        m_debounce.start();
}

SnippetSelection QuickSearchViewModel::usable(SnippetSelection snippets) const
{
    snippets.removeIf([this](const Snippet &snippet) { return !m_collaborators.store.isActive(snippet); });
    return snippets;
}

void QuickSearchViewModel::performSearch()
{
    const SnippetStore &store = m_collaborators.store;
    QHash<QUuid, QString> names;
    for (const SnippetGroup &group : store.groups()) {
        // The first of two groups with one id names it.
        if (!names.contains(group.id))
            names.insert(group.id, group.name);
    }
    if (names != m_groupNameById) {
        m_groupNameById = std::move(names);
        emit groupNamesChanged();
    }

    if (m_searchText.isEmpty()) {
        SnippetSelection recent = usable(store.recentlyUsedSelection());
        if (!recent.isEmpty()) {
            setHasSnippets(true);
            setFilteredSnippets(std::move(recent));
            return;
        }
        SnippetSelection all = usable(store.searchSelection(QString()));
        setHasSnippets(!all.isEmpty());
        m_ranking.sortByTitle(all);
        setFilteredSnippets(std::move(all));
        return;
    }
    // Deleted snippets are never active.
    const QList<Snippet> &library = store.snippets();
    setHasSnippets(std::any_of(
        library.cbegin(), library.cend(), [&store](const Snippet &snippet) { return store.isActive(snippet); }));
    // Every match is listed; nothing is cut.
    SnippetSelection matches = usable(store.searchSelection(m_searchText));
    m_ranking.rank(matches, m_searchText);
    setFilteredSnippets(std::move(matches));
}

void QuickSearchViewModel::setSelectedIndex(int index)
{
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged();
}

std::optional<Snippet> QuickSearchViewModel::selectedSnippet() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_filteredSnippets.size())
        return std::nullopt;
    return m_filteredSnippets[m_selectedIndex];
}

std::optional<QString> QuickSearchViewModel::groupName(const Snippet &snippet) const
{
    if (!snippet.groupId)
        return std::nullopt;
    const auto name = m_groupNameById.constFind(*snippet.groupId);
    if (name == m_groupNameById.cend())
        return std::nullopt;
    return *name;
}

bool QuickSearchViewModel::isAccessibilityEnabled() const
{
    return m_collaborators.accessibility.isAccessibilityEnabled();
}

void QuickSearchViewModel::moveSelectionUp()
{
    if (m_selectedIndex >= 1)
        setSelectedIndex(m_selectedIndex - 1);
}

void QuickSearchViewModel::moveSelectionDown()
{
    if (m_selectedIndex < m_filteredSnippets.size() - 1)
        setSelectedIndex(m_selectedIndex + 1);
}

void QuickSearchViewModel::selectIndex(int index)
{
    if (index >= 0 && index < m_filteredSnippets.size())
        setSelectedIndex(index);
}

QCoro::Task<bool> QuickSearchViewModel::activateSelected(PrepareInsertion prepareInsertion)
{
    m_debounce.stop();
    performSearch();
    std::optional<Snippet> snippet = selectedSnippet();
    if (!snippet)
        co_return false;
    co_return co_await activate(std::move(*snippet), std::move(prepareInsertion));
}

QCoro::Task<bool> QuickSearchViewModel::activateShown(int index, PrepareInsertion prepareInsertion)
{
    if (index < 0 || index >= m_filteredSnippets.size())
        co_return false;
    // The row as the user saw it: a search still pending must not put
    // another snippet under the click.
    m_debounce.stop();
    selectIndex(index);
    Snippet snippet = m_filteredSnippets[index];
    co_return co_await activate(std::move(snippet), std::move(prepareInsertion));
}

QCoro::Task<bool> QuickSearchViewModel::activate(Snippet snippet, PrepareInsertion prepareInsertion)
{
    // Read before the panel closes and focus moves.
    const bool isGranted = m_collaborators.accessibility.isAccessibilityEnabled();
    const bool isPrepared = co_await prepareInsertion();
    // Without the grant the snippet is copied, wherever the focus went; with
    // it, a window that did not come back gets it on the clipboard.
    if (!isPrepared && isGranted) {
        if (m_collaborators.copySnippet)
            co_await m_collaborators.copySnippet(std::move(snippet));
        co_return false;
    }
    co_await m_collaborators.activateSnippet(std::move(snippet));
    co_return true;
}

void QuickSearchViewModel::setHasSnippets(bool hasSnippets)
{
    if (hasSnippets == m_hasSnippets)
        return;
    m_hasSnippets = hasSnippets;
    emit hasSnippetsChanged();
}

void QuickSearchViewModel::setFilteredSnippets(SnippetSelection snippets)
{
    if (snippets == m_filteredSnippets)
        return;
    m_filteredSnippets = std::move(snippets);
    emit filteredSnippetsChanged();
}
