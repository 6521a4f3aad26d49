#pragma once

#include "model/Snippet.h"
#include "model/SnippetGroup.h"

#include <QList>
#include <QString>

#include <optional>

// One section of the menu-bar menu: a group's live snippets, or those without
// a group, already in display order.
struct GroupedSnippets
{
    std::optional<SnippetGroup> group; // absent for the snippets without a group
    QList<Snippet> snippets;

    // The section's identity: the group's id, upper-case and hyphenated, or
    // "__ungrouped__".
    QString id() const;

    // Same group (or both without) and the same snippet ids in the same order;
    // no other field counts.
    bool operator==(const GroupedSnippets &other) const;
};

// What the menu shows of the library, built once per change of the store.
struct MenuBarSnapshot
{
    QList<GroupedSnippets> snippetsByGroup;
    bool hasActiveSnippets = false; // a snippet outside Recently Deleted
    bool hasRecentlyUsed = false; // ... of which one has been used
};

// Pure functions turning the store's arrays into the menu's sections, and
// cheap fingerprints that tell the menu when to build again.
namespace MenuBarSnapshotBuilder {

// Live snippets only, bucketed by their own group (groups are flat here and
// their enabled state plays no part): the ungrouped section first, then one
// section per group with live snippets, by sortOrder. Snippets of a group
// missing from `groups` count as ungrouped. Within
// a section, by display title in code-point order of the composed text,
// ties in store order.
MenuBarSnapshot build(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups);

// The fields a menu row or section shows or depends on, joined with "|";
// unescaped, only ever compared for equality with the previous one.
QString snippetFingerprint(const Snippet &snippet);
QString snippetsFingerprint(const QList<Snippet> &snippets);
QString groupsFingerprint(const QList<SnippetGroup> &groups);

} // namespace MenuBarSnapshotBuilder
