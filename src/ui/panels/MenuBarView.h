#pragma once

#include "model/Snippet.h"
#include "ui/panels/MenuBarCommands.h"
#include "ui/panels/MenuButton.h"

#include <QWidget>

class MenuBarListModel;
class QLabel;
class QListView;
class QVBoxLayout;
class SnippetMenuRow;

// The content of the panel that drops from the tray icon, 280 pixels wide:
// the expansion status with today's count, the command column, the
// scrolling snippet list (60 to 300 pixels high, growing with its content)
// and the application commands. It shows the state it is given and reports
// what the user chose; the panel carries the choices out.
class MenuBarView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 280;
    static constexpr int cornerRadius = 12;

    MenuBarView(MenuBarListModel &model, bool reduceTransparency, QWidget *parent = nullptr);

    // Redraws the header and, when they differ, the commands.
    void setStatus(const MenuBarCommands::Status &status);
    const MenuBarCommands::Status &status() const { return m_status; }
    void setReduceTransparency(bool reduce);

    // Gives the keyboard to the list, on its first snippet: Up and Down move
    // among the snippets, Return chooses one.
    void focusFirstSnippet();

    // The height of the screen's free area: the list gives up its extra
    // room for "Recent" rather than push the panel past it.
    void setScreenHeight(int height);

    QListView *list() const { return m_list; }
    // The height of the list's content as last measured.
    int contentHeight() const { return m_contentHeight; }

signals:
    void commandChosen(MenuBarCommands::Action action);
    void snippetChosen(const Snippet &snippet);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeHeader();
    // Updates the rows in place while the same commands show (pause and
    // resume), else builds them anew.
    void rebuildCommands(const QList<MenuBarCommands::Command> &commands);
    void fitWidth();
    static MenuButton::Content buttonContent(const MenuBarCommands::Command &command);
    void addCommand(QVBoxLayout *column, const MenuBarCommands::Command &command);
    void measureList();
    void chooseRow(int row);
    // The next snippet row from `row` in `step` direction; -1 when none.
    int snippetRowFrom(int row, int step) const;

    MenuBarListModel &m_model;
    SnippetMenuRow *m_rows;
    bool m_reduceTransparency;
    MenuBarCommands::Status m_status;
    QList<MenuBarCommands::Command> m_shownCommands;
    QWidget *m_header = nullptr;
    QWidget *m_dot = nullptr;
    QLabel *m_statusText = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_commands = nullptr;
    QListView *m_list = nullptr;
    int m_contentHeight = 0;
    int m_screenHeight = QWIDGETSIZE_MAX;
};
