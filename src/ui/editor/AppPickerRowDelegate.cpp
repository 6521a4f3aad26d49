#include "ui/editor/AppPickerRowDelegate.h"

#include "ui/editor/model/AppPickerListModel.h"
#include "ui/library/Theme.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int iconSide = 32;
constexpr int markSide = 18;
constexpr int padding = 8;

const QIcon &fallbackIcon()
{
    static const QIcon icon = Theme::symbol(QStringLiteral("application-x-executable"), QStyle::SP_FileIcon);
    return icon;
}

const QIcon &checkMark()
{
    static const QIcon icon = Theme::symbol(QStringLiteral("object-select"), QStyle::SP_DialogApplyButton);
    return icon;
}

} // namespace

void AppPickerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const QRect row = option.rect.adjusted(padding, 0, -padding, 0);
    const QRect iconRect(row.left(), row.center().y() - iconSide / 2 + 1, iconSide, iconSide);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    (icon.isNull() ? fallbackIcon() : icon).paint(painter, iconRect);

    const bool selected = index.data(AppPickerListModel::SelectedRole).toBool();
    const int textLeft = iconRect.right() + padding;
    const int textRight = row.right() - (selected ? markSide + padding : 0);
    const QFontMetrics nameMetrics(Theme::Font::appBody());
    const QFontMetrics idMetrics(Theme::Font::appCaption());
    const int textHeight = nameMetrics.height() + idMetrics.height();
    const int top = row.center().y() - textHeight / 2;
    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const bool highlighted = option.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(Theme::Font::appBody());
    painter->setPen(option.palette.color(group, highlighted ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(textLeft, top, textRight - textLeft, nameMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRight - textLeft));
    painter->setFont(Theme::Font::appCaption());
    painter->setPen(option.palette.color(group, highlighted ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->drawText(QRect(textLeft, top + nameMetrics.height(), textRight - textLeft, idMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        idMetrics.elidedText(
            index.data(AppPickerListModel::BundleIdRole).toString(), Qt::ElideRight, textRight - textLeft));
    painter->restore();
    if (selected)
        checkMark().paint(painter, QRect(row.right() - markSide, row.center().y() - markSide / 2, markSide, markSide));
}

QSize AppPickerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int text = QFontMetrics(Theme::Font::appBody()).height() + QFontMetrics(Theme::Font::appCaption()).height();
    return {option.rect.width(), std::max(iconSide, text) + 2 * 6};
}
