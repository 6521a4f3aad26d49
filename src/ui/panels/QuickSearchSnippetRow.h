#pragma once

#include <QStyledItemDelegate>

// Draws one Quick Search result: the display title over the abbreviation,
// then the group name in a small badge and a wand when the content holds a
// macro; the highlighted row on a faint accent.
class QuickSearchSnippetRow final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
