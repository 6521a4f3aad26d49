#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class ClipboardHistoryRow;
class ClipboardHistoryViewModel;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The clipboard history panel's content, 400 × 450: a search field, the rows
// that match it (or an empty or no-match state), and a footer with key hints,
// "Clear All" and the row count. Keyboard first: the search field keeps the
// focus, Up and Down move the selection from it too, Return pastes, and
// Delete deletes the selected row, from the search field too where it would
// edit nothing there; Backspace edits the search text, and deletes the row
// only in the list.
class ClipboardHistoryView final : public QWidget
{
    Q_OBJECT

public:
    explicit ClipboardHistoryView(
        ClipboardHistoryViewModel &model, std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); },
        QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    // Focuses the search field; the panel calls it each time it shows.
    void focusSearch();

signals:
    // The close button or Escape.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeFooter();
    void fitWidthToFooter();
    QWidget *makeState(const QString &name, const QString &iconName, const QString &title, const QString &caption,
        const QString &accessibleLabel);
    void rebuildRows();
    void showSelection(int index);
    void updateContent();
    void confirmClear();
    bool handleListKey(int key);
    bool deletesItemInSearch(const QKeyEvent &key) const;

    ClipboardHistoryViewModel &m_model;
    std::function<QDateTime()> m_now;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clearSearch = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_emptyState = nullptr;
    QWidget *m_noMatchState = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<ClipboardHistoryRow *> m_rows;
    QPushButton *m_clearAll = nullptr;
    QLabel *m_count = nullptr;
};
