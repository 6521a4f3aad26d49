#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Draws one snippet row: the title and the abbreviation, each with the first
// match of the live search text in the accent colour and bold, and a pause
// symbol for a disabled snippet, which is drawn faded. Every row has the
// same height, so the list can lay out ten thousand rows at once.
class SnippetRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // `highlightQuery` gives the search text as typed, before any debounce.
    explicit SnippetRowDelegate(std::function<QString()> highlightQuery, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<QString()> m_highlightQuery;
};
