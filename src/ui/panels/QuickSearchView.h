#pragma once

#include "ui/panels/QuickSearchViewModel.h"

#include <QWidget>

class HintItem;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;
class QuickSearchResults;

// The content of the Quick Search panel: the search field, the ranked
// results or an empty state, and a footer of key hints. A thin layer over
// QuickSearchViewModel: edits, arrows, Return and clicks go to the model;
// closing the panel and bringing the earlier application back come from the
// owner (`prepareInsertion`, `dismiss`).
class QuickSearchView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 450;
    static constexpr int panelHeight = 400;

    QuickSearchView(QuickSearchViewModel &viewModel, QuickSearchViewModel::PrepareInsertion prepareInsertion,
        std::function<void()> dismiss, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_field; }
    QListView *resultList() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeEmptyState(const QString &title, const QIcon &symbol);
    QWidget *makeFooter();
    void showBody();
    void showCount();
    void showInsertHint();
    void insertSelected();
    void insertRow(int row);

    QuickSearchViewModel &m_viewModel;
    QuickSearchViewModel::PrepareInsertion m_prepareInsertion;
    std::function<void()> m_dismiss;
    QuickSearchResults *m_results;
    QLineEdit *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_noSnippets = nullptr;
    QWidget *m_noMatches = nullptr;
    QListView *m_list = nullptr;
    HintItem *m_insertHint = nullptr;
    QLabel *m_count = nullptr;
};
