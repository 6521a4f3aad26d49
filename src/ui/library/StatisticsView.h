#pragma once

#include "model/Snippet.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>

#include <array>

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
    // Draws the figures and lists again, and the duplicates when their
    // groups changed.
    void render();
    void placeSection(QWidget *&placed, QWidget *section, int index);
    void renderDuplicates();
    // Whether the groups hold the same snippets under the same titles as the
    // ones drawn, so that only their use counts may differ.
    bool drawsSameGroups(const QHash<QString, QList<Snippet>> &groups, const QStringList &keys) const;
    void updateUseCounts();
    QWidget *cards(const SnippetUsageStatistics &figures) const;
    QWidget *usageSection(const SnippetUsageStatistics &figures) const;
    QWidget *mostUsedSection() const;
    QWidget *recentSection() const;
    QWidget *duplicatesSection();

    SnippetStore &m_store;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_sections = nullptr;
    // Cards, usage, most used, recently used.
    std::array<QWidget *, 4> m_figureSections {};
    QWidget *m_duplicatesSection = nullptr;
    // The use count shown for each snippet in the duplicates.
    QHash<QUuid, QLabel *> m_duplicateUseCounts;
    QHash<QString, QList<Snippet>> m_cachedDuplicates;
    QStringList m_cachedDuplicateKeys;
    bool m_renderPending = false;
    bool m_duplicatesChanged = true;
};
