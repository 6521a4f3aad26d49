#include "ui/library/SidebarRow.h"

#include "ui/library/SelectionMark.h"
#include "ui/library/SidebarModel.h"
#include "ui/library/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int padding = 8;
constexpr int badgeHorizontalPadding = 8;
constexpr int badgeVerticalPadding = 2;

// `isSelected`: on the selection the count stands in the selection's text
// colour with no fill of its own, which would pale the selection under it.
void drawBadge(QPainter *painter, const QRect &row, qlonglong count, const QColor &secondary, bool isSelected)
{
    const QFont &font = Theme::Font::appCaptionMedium();
    const QFontMetrics metrics(font);
    const QString text = QString::number(count);
    const QSize size(
        metrics.horizontalAdvance(text) + 2 * badgeHorizontalPadding, metrics.height() + 2 * badgeVerticalPadding);
    const QRect badge(
        row.right() - padding - size.width(), row.center().y() - size.height() / 2, size.width(), size.height());
    if (!isSelected) {
        QColor fill = secondary;
        fill.setAlphaF(0.15f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(badge, size.height() / 2.0, size.height() / 2.0);
    }
    painter->setFont(font);
    painter->setPen(secondary);
    painter->drawText(badge, Qt::AlignCenter, text);
}

void drawDropHighlight(QPainter *painter, const QRect &row)
{
    const QColor accent = Theme::Color::appAccent().current();
    QColor fill = accent;
    fill.setAlphaF(0.12f);
    QColor border = accent;
    border.setAlphaF(0.4f);
    const QRectF outline = QRectF(row).adjusted(0.75, 0.75, -0.75, -0.75);
    painter->setBrush(fill);
    painter->setPen(QPen(border, 1.5));
    painter->drawRoundedRect(outline, 6, 6);
}

} // namespace

void SidebarRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette &palette = option.palette;
    if (index.data(SidebarModel::IsHeaderRole).toBool()) {
        painter->setFont(Theme::Font::appCaptionMedium());
        painter->setPen(palette.color(QPalette::PlaceholderText));
        painter->drawText(option.rect.adjusted(padding, 0, -padding, -2), Qt::AlignLeft | Qt::AlignBottom,
            index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    if (index.data(SidebarModel::IsDropTargetRole).toBool())
        drawDropHighlight(painter, option.rect);

    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        SelectionMark::paintOutline(*painter, option.rect, palette, palette.color(QPalette::Base));
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? text : Theme::secondaryText(palette);
    const int iconSize = option.fontMetrics.height();
    const QRect iconRect(option.rect.left() + padding, option.rect.center().y() - iconSize / 2, iconSize, iconSize);
    Theme::symbol(index.data(SidebarModel::IconNameRole).toString(), QStyle::SP_DirIcon).paint(painter, iconRect);

    int right = option.rect.right() - padding;
    const qlonglong count = index.data(SidebarModel::CountRole).toLongLong();
    if (count > 0) {
        drawBadge(painter, option.rect, count, secondary, selected);
        right -= QFontMetrics(Theme::Font::appCaptionMedium()).horizontalAdvance(QString::number(count))
            + 2 * badgeHorizontalPadding + padding;
    }
    const QRect titleRect(
        iconRect.right() + padding, option.rect.top(), right - iconRect.right() - padding, option.rect.height());
    painter->setFont(option.font);
    painter->setPen(text);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, titleRect.width()));
    painter->restore();
}

QSize SidebarRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // No width of its own: rows take the list's width, so the list never
    // scrolls sideways and the counts stay at its right edge.
    if (index.data(SidebarModel::IsHeaderRole).toBool())
        return {0, QFontMetrics(Theme::Font::appCaptionMedium()).height() + 12};
    return {0, option.fontMetrics.height() + 12};
}
