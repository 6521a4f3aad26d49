#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Fills the snippet list when it shows nothing: "No Results" for a search,
// otherwise "No Snippets Yet" with buttons to create a snippet or import.
class EmptySnippetListView final : public QWidget
{
    Q_OBJECT

public:
    explicit EmptySnippetListView(QWidget *parent = nullptr);

    // An empty search text means the list is not searching.
    void setSearchText(const QString &searchText);

signals:
    void createSnippetRequested();
    void importRequested();

private:
    static constexpr int maxMessageWidth = 240;
    void fitMessage();

    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_message;
    QWidget *m_buttons;
};
