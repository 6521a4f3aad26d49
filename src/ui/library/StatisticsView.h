#pragma once

#include "model/Snippet.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>

class SnippetStore;
struct SnippetUsageStatistics;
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
    void render();
    QWidget *cards(const SnippetUsageStatistics &figures) const;
    QWidget *usageSection(const SnippetUsageStatistics &figures) const;
    QWidget *mostUsedSection() const;
    QWidget *recentSection() const;
    QWidget *duplicatesSection() const;

    SnippetStore &m_store;
    QScrollArea *m_scroll = nullptr;
    QHash<QString, QList<Snippet>> m_cachedDuplicates;
    QStringList m_cachedDuplicateKeys;
    bool m_renderPending = false;
};
