#pragma once

#include <QStyledItemDelegate>

// Draws a sidebar row: the symbol and title, and a count badge (a capsule
// with the plain number) when the count is above zero; a group row under a
// drag is outlined in the accent colour. Section headers are small captions.
class SidebarRow final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
