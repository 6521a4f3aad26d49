#pragma once

#include "model/Snippet.h"
#include "model/SnippetSelection.h"
#include "ui/panels/QuickSearchRanking.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class AccessibilityService;
class SnippetStore;

// The model behind Quick Search: the query, the ranked usable snippets, the
// highlighted row, the group names the rows show, and the hand-off of a
// chosen snippet to the expansion engine. Typing searches 75 ms after the
// last keystroke; emptying the field and choosing search at once. Knows no
// windows: closing the panel and bringing the earlier application back is
// the PrepareInsertion its owner passes in.
//
// Lives on the main thread. Each change signal fires only when the value
// really changed.
class QuickSearchViewModel final : public QObject
{
    Q_OBJECT

public:
    using ActivateSnippet = std::function<QCoro::Task<>(Snippet snippet)>;
    // Closes the panel and re-activates the earlier application; whether it
    // came back.
    using PrepareInsertion = std::function<QCoro::Task<bool>()>;

    struct Collaborators
    {
        SnippetStore &store;
        AccessibilityService &accessibility;
        ActivateSnippet activateSnippet;
        std::chrono::milliseconds debounce {75};
        // Takes a chosen snippet whose application did not come back while
        // keys could be sent to it: copied, with a notice. None drops it.
        ActivateSnippet copySnippet {};
    };

    // Searches once, so that the first showing has its list.
    explicit QuickSearchViewModel(Collaborators collaborators, QObject *parent = nullptr);

    const QString &searchText() const { return m_searchText; }
    // Only the text; the caller searches when it wants to.
    void setSearchText(const QString &text);
    // An edit in the field: back to the first row, and a search after the
    // debounce (at once when the field is empty).
    void updateSearchText(const QString &text);
    void performSearch();

    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    const SnippetSelection &filteredSnippets() const { return m_filteredSnippets; }
    bool hasSnippets() const { return m_hasSnippets; }
    bool isSearchPending() const { return m_debounce.isActive(); }
    std::optional<Snippet> selectedSnippet() const;
    std::optional<QString> groupName(const Snippet &snippet) const;
    bool isAccessibilityEnabled() const;

    void moveSelectionUp();
    void moveSelectionDown();
    void selectIndex(int index);

    // Return: searches the current text at once, then hands over the
    // selected snippet. False when it was not handed over for insertion
    // (nothing selected, or the earlier application did not come back while
    // keys could be sent to it: then it is copied).
    QCoro::Task<bool> activateSelected(PrepareInsertion prepareInsertion);
    // A click on a row: hands over the snippet that row showed, even when a
    // search was still pending.
    QCoro::Task<bool> activateShown(int index, PrepareInsertion prepareInsertion);

signals:
    void searchTextChanged();
    void selectedIndexChanged();
    void filteredSnippetsChanged();
    void hasSnippetsChanged();
    void groupNamesChanged();
    void isAccessibilityEnabledChanged();

private:
    QCoro::Task<bool> activate(Snippet snippet, PrepareInsertion prepareInsertion);
    SnippetSelection usable(SnippetSelection snippets) const;
    void setHasSnippets(bool hasSnippets);
    void setFilteredSnippets(SnippetSelection snippets);

    Collaborators m_collaborators;
    QString m_searchText;
    int m_selectedIndex = 0;
    // Shares the store's records as they were at the search; the store's
    // next change copies its list once rather than each search copying
    // every match.
    SnippetSelection m_filteredSnippets;
    bool m_hasSnippets = false;
    QHash<QUuid, QString> m_groupNameById;
    QTimer m_debounce;
    QuickSearchRanking m_ranking;
};
