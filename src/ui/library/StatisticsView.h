#pragma once

#include "model/Snippet.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>

#include <array>

class DuplicateGroupsModel;
class SnippetStore;
struct SnippetUsageStatistics;
class QLabel;
class QScrollArea;
class QVBoxLayout;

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
    // Draws the figures and lists again; the duplicates follow their model.
    void render();
    void placeSection(QWidget *&placed, QWidget *section, int index);
    QWidget *cards(const SnippetUsageStatistics &figures) const;
    QWidget *usageSection(const SnippetUsageStatistics &figures) const;
    QWidget *mostUsedSection() const;
    QWidget *recentSection() const;
    QWidget *makeDuplicatesSection();

    SnippetStore &m_store;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_sections = nullptr;
    // Cards, usage, most used, recently used.
    std::array<QWidget *, 4> m_figureSections {};
    // Shown while some abbreviation is shared; its rows are drawn by a
    // delegate, as a large library shares thousands.
    QWidget *m_duplicatesSection = nullptr;
    QLabel *m_conflicts = nullptr;
    DuplicateGroupsModel *m_duplicates = nullptr;
    QHash<QString, QList<Snippet>> m_cachedDuplicates;
    QStringList m_cachedDuplicateKeys;
    bool m_renderPending = false;
};
