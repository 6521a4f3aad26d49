#include "ui/panels/QuickSearchSnippetRow.h"

#include "ui/panels/PanelStyle.h"
#include "ui/panels/QuickSearchResults.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int paddingX = 12;
constexpr int paddingY = 8;
constexpr int lineSpacing = 2;
constexpr int itemSpacing = 8;
constexpr int rowCornerRadius = 6;
constexpr int badgePaddingX = 8;
constexpr int badgePaddingY = 2;
constexpr int badgeCornerRadius = 4;

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

void fillRounded(QPainter *painter, const QRectF &rect, qreal radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter->fillPath(path, color);
}

QIcon macroSymbol()
{
    return PanelStyle::symbol(QStringLiteral("tools-wizard"), QStyle::SP_FileDialogDetailedView);
}

} // namespace

QSize QuickSearchSnippetRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int height = QFontMetrics(PanelStyle::subheadlineMedium()).height() + lineSpacing
        + QFontMetrics(PanelStyle::caption2Monospaced()).height() + 2 * paddingY;
    return QSize(option.rect.width(), height);
}

void QuickSearchSnippetRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette &palette = option.palette;
    const QRect row = option.rect;
    if (index.data(QuickSearchResults::IsSelectedRole).toBool())
        fillRounded(painter, row, rowCornerRadius, withOpacity(palette.color(QPalette::Highlight), 0.08));

    QRect content = row.adjusted(paddingX, paddingY, -paddingX, -paddingY);

    // Right to left: the macro wand, then the group badge.
    if (index.data(QuickSearchResults::HasMacrosRole).toBool()) {
        const int size = QFontMetrics(PanelStyle::caption2()).height();
        const QRect wand(content.right() - size + 1, content.center().y() - size / 2, size, size);
        macroSymbol().paint(painter, wand, Qt::AlignCenter, QIcon::Disabled);
        content.setRight(wand.left() - itemSpacing);
    }
    const QString group = index.data(QuickSearchResults::GroupNameRole).toString();
    if (!group.isEmpty()) {
        const QFontMetrics metrics(PanelStyle::caption2());
        const QSize size(metrics.horizontalAdvance(group) + 2 * badgePaddingX, metrics.height() + 2 * badgePaddingY);
        const QRect badge(
            content.right() - size.width() + 1, content.center().y() - size.height() / 2, size.width(), size.height());
        fillRounded(painter, badge, badgeCornerRadius, withOpacity(PanelStyle::secondaryColor(palette), 0.08));
        painter->setFont(PanelStyle::caption2());
        painter->setPen(PanelStyle::secondaryColor(palette));
        painter->drawText(badge, Qt::AlignCenter, group);
        content.setRight(badge.left() - itemSpacing);
    }

    const QFontMetrics titleMetrics(PanelStyle::subheadlineMedium());
    const QRect title(content.left(), content.top(), content.width(), titleMetrics.height());
    painter->setFont(PanelStyle::subheadlineMedium());
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(index.data(QuickSearchResults::TitleRole).toString(), Qt::ElideRight, title.width()));

    const QFontMetrics abbreviationMetrics(PanelStyle::caption2Monospaced());
    const QRect abbreviation(
        content.left(), title.bottom() + 1 + lineSpacing, content.width(), abbreviationMetrics.height());
    painter->setFont(PanelStyle::caption2Monospaced());
    painter->setPen(PanelStyle::tertiaryColor(palette));
    painter->drawText(abbreviation, Qt::AlignLeft | Qt::AlignVCenter,
        abbreviationMetrics.elidedText(
            index.data(QuickSearchResults::AbbreviationRole).toString(), Qt::ElideRight, abbreviation.width()));
    painter->restore();
}
