#include "ui/panels/MenuBarListModel.h"

#include "storage/SnippetStore.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("MenuBarView", text);
}

} // namespace

MenuBarListModel::MenuBarListModel(SnippetStore &store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    m_pendingRefresh.setSingleShot(true);
    m_pendingRefresh.setInterval(0);
    connect(&m_pendingRefresh, &QTimer::timeout, this, &MenuBarListModel::refreshIfChanged);
    const auto scheduleRefresh = [this] {
        if (m_isShown)
            m_pendingRefresh.start();
    };
    connect(&m_store, &SnippetStore::snippetsChanged, this, scheduleRefresh);
    connect(&m_store, &SnippetStore::groupsChanged, this, scheduleRefresh);
}

void MenuBarListModel::setShown(bool shown)
{
    m_isShown = shown;
    if (!shown)
        m_pendingRefresh.stop();
}

void MenuBarListModel::setAccessibilityEnabled(bool enabled)
{
    if (m_isAccessibilityEnabled == enabled)
        return;
    m_isAccessibilityEnabled = enabled;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::AccessibleDescriptionRole});
}

void MenuBarListModel::refresh()
{
    m_pendingRefresh.stop();
    m_snippetsFingerprint = MenuBarSnapshotBuilder::snippetsFingerprint(m_store.snippets());
    m_groupsFingerprint = MenuBarSnapshotBuilder::groupsFingerprint(m_store.groups());
    m_snapshot = MenuBarSnapshotBuilder::build(m_store.snippets(), m_store.groups());
    rebuildRows();
}

void MenuBarListModel::refreshIfChanged()
{
    if (MenuBarSnapshotBuilder::snippetsFingerprint(m_store.snippets()) == m_snippetsFingerprint
        && MenuBarSnapshotBuilder::groupsFingerprint(m_store.groups()) == m_groupsFingerprint)
        return;
    refresh();
}

void MenuBarListModel::rebuildRows()
{
    const auto snippetRow = [](Kind kind, const Snippet &snippet) {
        Row row {kind, snippet.displayTitle(), snippet.abbreviation, snippet.id};
        row.contentType = snippet.contentType;
        row.isEnabled = snippet.isEnabled;
        row.hasMacros = snippet.content.contains(QLatin1String("{{"));
        return row;
    };
    beginResetModel();
    m_rows.clear();
    if (m_snapshot.hasRecentlyUsed) {
        m_rows << Row {Kind::SectionHeading, translated("Recent")};
        const QList<Snippet> recent = m_store.recentlyUsedSnippets();
        for (qsizetype index = 0; index < std::min<qsizetype>(recent.size(), recentLimit); ++index)
            m_rows << snippetRow(Kind::RecentSnippet, recent[index]);
        m_rows << Row {Kind::Divider};
    }
    m_rows << Row {Kind::SectionHeading, translated("All Snippets")};
    if (!m_snapshot.hasActiveSnippets)
        m_rows << Row {Kind::NoSnippets, translated("No snippets yet")};
    const bool namesUngrouped = m_snapshot.snippetsByGroup.size() >= 2;
    for (const GroupedSnippets &section : m_snapshot.snippetsByGroup) {
        if (section.group) {
            Row header {Kind::GroupHeader, section.group->name};
            header.hasGroup = true;
            m_rows << header;
        } else if (namesUngrouped) {
            m_rows << Row {Kind::GroupHeader, translated("Ungrouped")};
        }
        for (const Snippet &snippet : section.snippets)
            m_rows << snippetRow(Kind::Snippet, snippet);
    }
    endResetModel();
    emit rowsRebuilt();
}

int MenuBarListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

Qt::ItemFlags MenuBarListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Kind kind = m_rows[index.row()].kind;
    // Disabled snippets stay clickable: the engine decides what they do.
    return kind == Kind::Snippet || kind == Kind::RecentSnippet ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                                                : Qt::ItemIsEnabled;
}

QVariant MenuBarListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row &row = m_rows[index.row()];
    const bool isSnippet = row.kind == Kind::Snippet || row.kind == Kind::RecentSnippet;
    switch (role) {
    case KindRole:
        return int(row.kind);
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case ContentTypeRole:
        return int(row.contentType);
    case IsEnabledRole:
        return row.isEnabled;
    case HasMacrosRole:
        return row.hasMacros;
    case SnippetIdRole:
        return isSnippet ? QVariant(row.snippetId) : QVariant();
    case HasGroupRole:
        return row.hasGroup;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (isSnippet && !row.subtitle.isEmpty())
            return row.title + QStringLiteral(", ") + row.subtitle;
        return row.title;
    case Qt::AccessibleDescriptionRole:
        if (row.kind != Kind::Snippet)
            return {};
        return m_isAccessibilityEnabled ? translated("Click to expand this snippet")
                                        : translated("Click to copy this snippet");
    default:
        return {};
    }
}

std::optional<Snippet> MenuBarListModel::snippetAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    const Row &shown = m_rows[row];
    if (shown.kind != Kind::Snippet && shown.kind != Kind::RecentSnippet)
        return std::nullopt;
    return m_store.snippet(shown.snippetId);
}

namespace MenuBarListHeight {

int clamped(int contentHeight, int recentHeight)
{
    return std::clamp(contentHeight, minimum, maximum + recentHeight);
}

int next(int current, int measured)
{
    return std::abs(measured - current) > 1 ? measured : current;
}

} // namespace MenuBarListHeight
