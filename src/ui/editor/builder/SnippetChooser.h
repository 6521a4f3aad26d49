#pragma once

#include "model/Snippet.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

class QListView;

// "Choose Snippet...": a button whose pop-up list offers the snippets that
// have an abbreviation, each as "Title (abbreviation)". The rows are made when
// the list opens, so a library of thousands costs nothing until then, and
// the list view lays out only what it shows.
class SnippetChooser final : public QPushButton
{
    Q_OBJECT

public:
    explicit SnippetChooser(QList<Snippet> snippets, QWidget *parent = nullptr);

    // The open list, if any.
    QListView *list() const;

signals:
    void chosen(const QString &abbreviation);

private:
    void open();

    QList<Snippet> m_snippets;
    // Cleared by Qt when the pop-up goes, also while this button itself is
    // being destroyed and deletes the pop-up as its child.
    QPointer<QListView> m_list;
};
