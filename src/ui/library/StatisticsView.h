#pragma once

#include "model/Snippet.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

class DuplicateGroupsModel;
class SnippetStore;
class StatCard;
class UsageRing;
class UsageRow;
class QLabel;
class QScrollArea;

// How the library is used: expansions, keystrokes and time saved, the share
// of snippets ever used, the most and most recently used snippets, and the
// abbreviations several snippets share. It only reads the store, and follows
// every change of it while open.
class StatisticsView final : public QDialog
{
    Q_OBJECT

public:
    explicit StatisticsView(SnippetStore &store, QWidget *parent = nullptr);

    // Groups the library by shared abbreviation again. Costly on a large
    // library, so it runs when the dialog is shown and when the library
    // announces a change, never on a mere redraw.
    void refreshDuplicates();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRender();
    // Shows the figures and lists afresh; the duplicates follow their model.
    void render();
    void fitWidthToContent();
    QWidget *makeCards();
    QWidget *makeUsageSection();
    QWidget *makeListSection(const QString &name, const QString &title, const QString &note, QWidget *&body);
    QWidget *makeDuplicatesSection();
    void showMostUsed();
    void showRecent();
    // Puts `made` where `shown` stands.
    static void replaceList(QWidget *&shown, QWidget *made);

    static constexpr int defaultMinimumWidth = 400;

    SnippetStore &m_store;
    QScrollArea *m_scroll = nullptr;
    StatCard *m_expansions = nullptr;
    StatCard *m_keystrokes = nullptr;
    StatCard *m_timeSaved = nullptr;
    UsageRing *m_ring = nullptr;
    UsageRow *m_active = nullptr;
    UsageRow *m_neverUsed = nullptr;
    UsageRow *m_total = nullptr;
    QLabel *m_average = nullptr;
    // The rows of the two short lists, or their empty states, and what the
    // rows show, so that lists that look the same are not made again.
    QWidget *m_mostUsed = nullptr;
    QWidget *m_recent = nullptr;
    std::optional<QStringList> m_mostUsedShown;
    std::optional<QStringList> m_recentShown;
    // Shown while some abbreviation is shared; its rows are drawn by a
    // delegate, as a large library shares thousands.
    QWidget *m_duplicatesSection = nullptr;
    QLabel *m_conflicts = nullptr;
    DuplicateGroupsModel *m_duplicates = nullptr;
    QHash<QString, QList<Snippet>> m_cachedDuplicates;
    QStringList m_cachedDuplicateKeys;
    bool m_renderPending = false;
};
