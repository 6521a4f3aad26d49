#include "ui/panels/QuickSearchSnippetRow.h"

#include "ui/library/SelectionMark.h"
#include "ui/library/Theme.h"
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

// `top`, translucent, as it lands on `below`.
QColor over(const QColor &top, const QColor &below)
{
    const qreal alpha = top.alphaF();
    return QColor::fromRgbF(top.redF() * alpha + below.redF() * (1 - alpha),
        top.greenF() * alpha + below.greenF() * (1 - alpha), top.blueF() * alpha + below.blueF() * (1 - alpha));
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
    // The selected row in the palette's selection colours, which stand out
    // from the rows around it; secondary texts are measured against the
    // tints they are drawn on.
    const bool selected = index.data(QuickSearchResults::IsSelectedRole).toBool();
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor rowBackground = palette.color(QPalette::Window);
    if (selected) {
        SelectionMark::paint(*painter, row, palette, rowBackground, rowCornerRadius);
        rowBackground = palette.color(QPalette::Highlight);
    }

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
        const QColor badgeFill = withOpacity(PanelStyle::secondaryColor(palette), 0.08);
        fillRounded(painter, badge, badgeCornerRadius, badgeFill);
        painter->setFont(PanelStyle::caption2());
        painter->setPen(Theme::secondaryOn(text, over(badgeFill, rowBackground)));
        painter->drawText(badge, Qt::AlignCenter, group);
        content.setRight(badge.left() - itemSpacing);
    }

    const QFontMetrics titleMetrics(PanelStyle::subheadlineMedium());
    const QRect title(content.left(), content.top(), content.width(), titleMetrics.height());
    painter->setFont(PanelStyle::subheadlineMedium());
    painter->setPen(text);
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(index.data(QuickSearchResults::TitleRole).toString(), Qt::ElideRight, title.width()));

    const QFontMetrics abbreviationMetrics(PanelStyle::caption2Monospaced());
    const QRect abbreviation(
        content.left(), title.bottom() + 1 + lineSpacing, content.width(), abbreviationMetrics.height());
    painter->setFont(PanelStyle::caption2Monospaced());
    painter->setPen(Theme::secondaryOn(text, rowBackground));
    painter->drawText(abbreviation, Qt::AlignLeft | Qt::AlignVCenter,
        abbreviationMetrics.elidedText(
            index.data(QuickSearchResults::AbbreviationRole).toString(), Qt::ElideRight, abbreviation.width()));
    painter->restore();
}
