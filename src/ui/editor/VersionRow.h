#pragma once

#include <QStyledItemDelegate>

// Draws one version in the history's list from its model's texts: how long
// ago it was saved, a mark when its content differs from the current one,
// what it changed, and the start of its content, each on one line.
class VersionRow final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
