#include "ui/editor/VersionRow.h"

#include "ui/editor/model/VersionListModel.h"
#include "ui/library/Theme.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int padding = 4;
constexpr int lineSpacing = 4;

int markSide()
{
    return QFontMetrics(Theme::Font::appCaption()).height();
}

int ageLineHeight()
{
    return std::max(QFontMetrics(Theme::Font::appSubheadlineMedium()).height(), markSide());
}

const QIcon &contentChangedMark()
{
    static const QIcon icon = Theme::symbol(QStringLiteral("text-x-generic"), QStyle::SP_FileIcon);
    return icon;
}

void drawLine(QPainter *painter, const QRect &rect, const QString &text, const QFont &font, const QColor &color)
{
    const QFontMetrics metrics(font);
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

void VersionRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The selection and hover, drawn as the list would draw them.
    const QWidget *widget = option.widget;
    (widget ? widget->style() : QApplication::style())
        ->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QColor primary = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = primary;
    secondary.setAlphaF(0.7f);
    QColor tertiary = primary;
    tertiary.setAlphaF(0.5f);

    const QRect row = option.rect.adjusted(padding, padding, -padding, -padding);
    const bool changed = index.data(VersionListModel::ContentChangedRole).toBool();
    const int side = markSide();
    QRect age(row.left(), row.top(), row.width() - (changed ? side + padding : 0), ageLineHeight());
    painter->save();
    drawLine(painter, age, index.data(Qt::DisplayRole).toString(), Theme::Font::appSubheadlineMedium(), primary);
    if (changed) {
        contentChangedMark().paint(painter, QRect(row.right() - side + 1, age.center().y() - side / 2, side, side),
            Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);
    }
    const int captionHeight = QFontMetrics(Theme::Font::appCaption()).height();
    QRect line(row.left(), age.bottom() + 1 + lineSpacing, row.width(), captionHeight);
    drawLine(
        painter, line, index.data(VersionListModel::ChangeLineRole).toString(), Theme::Font::appCaption(), secondary);
    line.translate(0, captionHeight + lineSpacing);
    drawLine(painter, line, index.data(VersionListModel::PreviewRole).toString(), Theme::Font::appCaption(), tertiary);
    painter->restore();
}

QSize VersionRow::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    const int captionHeight = QFontMetrics(Theme::Font::appCaption()).height();
    return {0, padding + ageLineHeight() + 2 * (lineSpacing + captionHeight) + padding};
}
