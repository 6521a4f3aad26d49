#include "ui/library/SnippetRowDelegate.h"

#include "ui/library/SelectionMark.h"
#include "ui/library/SnippetListModel.h"
#include "ui/library/SnippetRow.h"
#include "ui/library/Theme.h"
#include "ui/library/UnsavedSnippets.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

namespace {

constexpr int verticalPadding = 8;
constexpr int lineSpacing = 4;
constexpr int horizontalPadding = 8;

// One line of text in its colour, elided to the width, with the first match
// of the query in bold and the emphasis colour.
void drawLine(QPainter *painter, const QRect &rect, const QString &text, const QFont &font, const QColor &plain,
    const QColor &emphasis, const QString &query)
{
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    const auto range = SnippetRow::highlightRange(shown, query);
    painter->setFont(font);
    if (!range) {
        painter->setPen(plain);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        return;
    }
    QFont bold = font;
    bold.setBold(true);
    const auto [start, length] = *range;
    const QString parts[] = {shown.left(start), shown.mid(start, length), shown.mid(start + length)};
    int x = rect.left();
    for (int i = 0; i < 3; ++i) {
        const QFont &partFont = i == 1 ? bold : font;
        painter->setFont(partFont);
        painter->setPen(i == 1 ? emphasis : plain);
        const int width = QFontMetrics(partFont).horizontalAdvance(parts[i]);
        painter->drawText(QRect(x, rect.top(), width + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, parts[i]);
        x += width;
    }
}

} // namespace

SnippetRowDelegate::SnippetRowDelegate(std::function<QString()> highlightQuery, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_highlightQuery(std::move(highlightQuery))
{ }

void SnippetRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool enabled = index.data(SnippetListModel::EnabledRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    if (selected)
        SelectionMark::paintOutline(*painter, option.rect, palette, palette.color(QPalette::Base));
    const QColor primary = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // On the selection, whose shade the style picks, everything keeps the
    // selection's text colour; a match is marked by its weight alone. Off
    // it, the accent and the warning are drawn towards the text colour as
    // far as it takes to read on the list.
    const QColor base = palette.color(QPalette::Base);
    const QColor secondary = selected ? primary : Theme::secondaryOn(primary, base);
    const QColor emphasis
        = selected ? primary : Theme::readableOn(Theme::Color::appAccent().current(), {base}, primary);
    const QColor warning
        = selected ? primary : Theme::readableOn(Theme::Color::appWarning().current(), {base}, primary);

    painter->save();
    if (!enabled)
        painter->setOpacity(0.6);
    const QString query = m_highlightQuery();
    const QFont &titleFont = Theme::Font::appSubheadlineMedium();
    const QFont &abbreviationFont = Theme::Font::appCaption2Monospaced();
    const int titleHeight = QFontMetrics(titleFont).height();
    const int abbreviationHeight = QFontMetrics(abbreviationFont).height();

    QRect content = option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    if (!enabled) {
        const int iconSize = abbreviationHeight;
        const QRect iconRect(content.right() - iconSize, content.center().y() - iconSize / 2, iconSize, iconSize);
        Theme::symbol(QStringLiteral("media-playback-pause"), QStyle::SP_MediaPause).paint(painter, iconRect);
        content.setRight(iconRect.left() - horizontalPadding);
    }
    const QRect titleRect(content.left(), content.top(), content.width(), titleHeight);
    const QRect abbreviationRect(
        content.left(), titleRect.bottom() + 1 + lineSpacing, content.width(), abbreviationHeight);
    drawLine(painter, titleRect, index.data(Qt::DisplayRole).toString(), titleFont, enabled ? primary : secondary,
        emphasis, query);
    if (index.data(SnippetListModel::UnsavedRole).toBool()) {
        // In the abbreviation's place, which is what it lacks.
        drawLine(painter, abbreviationRect, UnsavedSnippets::notice(), Theme::Font::appCaption2(), warning, emphasis,
            QString());
    } else {
        drawLine(painter, abbreviationRect, index.data(SnippetListModel::AbbreviationRole).toString(), abbreviationFont,
            secondary, emphasis, query);
    }
    painter->restore();
}

QSize SnippetRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    const int height = 2 * verticalPadding + QFontMetrics(Theme::Font::appSubheadlineMedium()).height() + lineSpacing
        + QFontMetrics(Theme::Font::appCaption2Monospaced()).height();
    // No width of its own: rows take the list's width and elide what does
    // not fit, so the list never scrolls sideways.
    return {0, height};
}
