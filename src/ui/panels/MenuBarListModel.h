#pragma once

#include "model/SnippetEnums.h"
#include "ui/panels/MenuBarSnapshotBuilder.h"

#include <QAbstractListModel>
#include <QTimer>
#include <QUuid>

#include <optional>

class SnippetStore;

// The scrolling part of the menu-bar panel as one list: the "Recent" heading
// and the five most recently used snippets, then "All Snippets" with a
// header per section of the snapshot and a row per snippet. The snapshot is
// built on every refresh() (each time the panel opens) and, while the panel
// is shown, again once per loop turn after a store change whose fingerprint
// differs. Rows name their snippet by id: a click acts on the store's
// snippet as it is then, not on the copy the snapshot took.
class MenuBarListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Kind {
        SectionHeading,
        RecentSnippet,
        Divider,
        NoSnippets,
        GroupHeader,
        Snippet,
    };

    enum Role {
        KindRole = Qt::UserRole + 1,
        TitleRole,
        // The abbreviation of a snippet row.
        SubtitleRole,
        ContentTypeRole,
        IsEnabledRole,
        HasMacrosRole,
        SnippetIdRole,
        // A group header of a real group (false for "Ungrouped").
        HasGroupRole,
    };

    explicit MenuBarListModel(SnippetStore &store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Builds the snapshot anew and rebuilds the rows.
    void refresh();
    // While shown, store changes refresh the rows once per loop turn, and
    // only when a fingerprint differs.
    void setShown(bool shown);
    // Chooses the rows' accessibility hint: expand with access, else copy.
    void setAccessibilityEnabled(bool enabled);

    Kind kind(int row) const { return m_rows[row].kind; }
    // The store's snippet behind a snippet or recent row; none for other
    // rows and for a snippet that has gone since.
    std::optional<Snippet> snippetAt(int row) const;
    const MenuBarSnapshot &snapshot() const { return m_snapshot; }

    static constexpr int recentLimit = 5;

signals:
    // The rows were rebuilt (also when nothing visible changed).
    void rowsRebuilt();

private:
    struct Row
    {
        Kind kind;
        QString title {};
        QString subtitle {};
        QUuid snippetId {};
        ContentType contentType = ContentType::PlainText;
        bool isEnabled = true;
        bool hasMacros = false;
        bool hasGroup = false;
    };

    void refreshIfChanged();
    void rebuildRows();

    SnippetStore &m_store;
    MenuBarSnapshot m_snapshot;
    QString m_snippetsFingerprint;
    QString m_groupsFingerprint;
    QList<Row> m_rows;
    QTimer m_pendingRefresh;
    bool m_isShown = false;
    bool m_isAccessibilityEnabled = false;
};

// The height of the list's scroll area: the content's laid-out height, kept
// between 60 and 300 pixels, and moved only when the content's height moves
// by more than a pixel, so that a measurement and a resize never feed each
// other. The "Recent" section comes on top of the 300: five recent rows
// would otherwise leave the library itself one partly shown row.
namespace MenuBarListHeight {

constexpr int minimum = 60;
constexpr int maximum = 300;

int clamped(int contentHeight, int recentHeight = 0);
// The content height to keep after measuring `measured`.
int next(int current, int measured);

} // namespace MenuBarListHeight
