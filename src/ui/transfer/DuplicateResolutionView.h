#pragma once

#include <QWidget>

#include <optional>

class ImportViewModel;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
struct Snippet;

// The import's duplicate step: the first open clash, the library's snippet
// beside the incoming one, and the four choices. Once no clash is open it
// shows that the import runs.
class DuplicateResolutionView final : public QWidget
{
    Q_OBJECT

public:
    explicit DuplicateResolutionView(ImportViewModel &viewModel, QWidget *parent = nullptr);

    // Shows the view model's current clash with `openCount` still to
    // decide; the first choice takes the focus when the clash shown changes.
    void rebuild(qsizetype openCount);

private:
    struct Column
    {
        QLabel *abbreviation;
        QLabel *label;
        QLabel *content;
        QScrollArea *scroll;
    };

    QWidget *makeConflictPage();
    QWidget *makeProgressPage();
    QWidget *makeColumn(const QString &title, const QString &side, bool incoming, Column &column);
    static void show(const Column &column, const Snippet &snippet);

    ImportViewModel &m_viewModel;
    QStackedWidget *m_pages;
    QLabel *m_counter = nullptr;
    Column m_existing {};
    Column m_importing {};
    QPushButton *m_skip = nullptr;
    QPushButton *m_replace = nullptr;
    QPushButton *m_skipAll = nullptr;
    QPushButton *m_replaceAll = nullptr;
    // The clash the buttons decide: the one shown when the view was built.
    std::optional<qsizetype> m_shownIndex;
};
