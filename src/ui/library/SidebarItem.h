#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QUuid>

// What the sidebar has chosen: one of the fixed library views, or a group.
// Titles, symbols and object names belong to the sidebar's rows.
struct SidebarItem
{
    enum class Kind { AllSnippets, RecentlyUsed, MostUsed, Unused, RecentlyDeleted, Group };

    Kind kind = Kind::AllSnippets;
    QUuid groupId; // only for Group

    static SidebarItem allSnippets() { return {Kind::AllSnippets, {}}; }
    static SidebarItem recentlyUsed() { return {Kind::RecentlyUsed, {}}; }
    static SidebarItem mostUsed() { return {Kind::MostUsed, {}}; }
    static SidebarItem unused() { return {Kind::Unused, {}}; }
    static SidebarItem recentlyDeleted() { return {Kind::RecentlyDeleted, {}}; }
    static SidebarItem group(const QUuid &id) { return {Kind::Group, id}; }

    bool isGroup() const { return kind == Kind::Group; }

    bool operator==(const SidebarItem &) const = default;
};

inline size_t qHash(const SidebarItem &item, size_t seed = 0)
{
    return qHashMulti(seed, int(item.kind), item.groupId);
}
Q_DECLARE_METATYPE(SidebarItem)
