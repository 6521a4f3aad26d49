#pragma once

#include <QStyledItemDelegate>

// Draws one abbreviation that several snippets share: a tinted box with the
// abbreviation in monospace, then a line per snippet of a bullet and its
// title, and its uses at the trailing edge. Boxes stand 8 px apart: each but
// the last keeps that gap below it.
class DuplicateGroupRow final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
