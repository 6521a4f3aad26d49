#include "ui/transfer/ImportSnippetRow.h"

#include "ui/library/Theme.h"
#include "ui/transfer/ImportPreviewModel.h"
#include "ui/transfer/TransferStyle.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

using RowKind = ImportPreviewModel::RowKind;

constexpr int horizontalInset = 12;
constexpr int verticalInset = 4;
constexpr int lineGap = 2;
constexpr int symbolGap = 6;

RowKind kindOf(const QModelIndex &index)
{
    return index.data(ImportPreviewModel::RowKindRole).value<RowKind>();
}

struct Fonts
{
    QFont abbreviation = TransferStyle::monospacedBody();
    QFont caption = Theme::Font::appCaption();
    QFont section = Theme::Font::appSubheadlineMedium();
};

const Fonts &fonts()
{
    static const Fonts shared;
    return shared;
}

void drawSymbol(QPainter *painter, const QString &name, const QRect &square, const QColor &color)
{
    painter->drawPixmap(square.topLeft(),
        TransferStyle::tintedSymbol(name, square.height(), color, painter->device()->devicePixelRatioF()));
}

} // namespace

void ImportSnippetRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (kindOf(index)) {
    case RowKind::Section:
        paintSection(painter, option, index);
        break;
    case RowKind::Snippet:
        paintSnippet(painter, option, index);
        break;
    case RowKind::Warning:
    case RowKind::Error:
        paintMessage(painter, option, index);
        break;
    }
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(TransferStyle::accent(option.palette), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(1.5, 0.5, -1.5, -0.5), 4, 4);
    }
    painter->restore();
}

void ImportSnippetRow::paintSection(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics metrics(fonts().section);
    const QRect area = option.rect.adjusted(horizontalInset / 2, 0, -horizontalInset, 0);
    const QColor color = TransferStyle::secondary(option.palette);
    const int size = metrics.height();
    const QRect symbol(area.left(), area.center().y() - size / 2, size, size);
    drawSymbol(painter, index.data(ImportPreviewModel::SymbolRole).toString(), symbol, color);
    painter->setFont(fonts().section);
    painter->setPen(color);
    const QRect text = area.adjusted(size + symbolGap, 0, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
}

void ImportSnippetRow::paintSnippet(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.data(ImportPreviewModel::IsEnabledRole).toBool())
        painter->setOpacity(0.5);
    const QFontMetrics abbreviationMetrics(fonts().abbreviation);
    const QFontMetrics captionMetrics(fonts().caption);
    const QRect area = option.rect.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    const QString abbreviation = index.data().toString();
    const QString label = index.data(ImportPreviewModel::LabelRole).toString();
    const QString preview = index.data(ImportPreviewModel::ContentPreviewRole).toString();
    const QColor secondary = TransferStyle::secondary(option.palette);

    // The start of the content takes what the left column leaves, up to half.
    const int leftWidth
        = qMax(abbreviationMetrics.horizontalAdvance(abbreviation) + captionMetrics.height() + symbolGap,
            label.isEmpty() ? 0 : captionMetrics.horizontalAdvance(label));
    const int previewWidth = qBound(0, area.width() - leftWidth - horizontalInset, area.width() / 2);
    const int textWidth = area.width() - previewWidth - (previewWidth > 0 ? horizontalInset : 0);

    painter->setFont(fonts().abbreviation);
    painter->setPen(option.palette.color(QPalette::Text));
    const QRect abbreviationRect(area.left(), area.top(), textWidth, abbreviationMetrics.height());
    painter->drawText(abbreviationRect, Qt::AlignLeft | Qt::AlignVCenter,
        abbreviationMetrics.elidedText(abbreviation, Qt::ElideRight, textWidth));
    if (index.data(ImportPreviewModel::HasMacrosRole).toBool())
        drawSymbol(painter, QStringLiteral("wand.and.stars"), macrosSymbolRect(option, index),
            TransferStyle::accent(option.palette));

    painter->setFont(fonts().caption);
    painter->setPen(secondary);
    if (!label.isEmpty()) {
        const QRect labelRect(area.left(), abbreviationRect.bottom() + 1 + lineGap, textWidth, captionMetrics.height());
        painter->drawText(
            labelRect, Qt::AlignLeft | Qt::AlignVCenter, captionMetrics.elidedText(label, Qt::ElideRight, textWidth));
    }
    if (previewWidth > 0) {
        const QRect previewRect(area.right() - previewWidth + 1, area.top(), previewWidth, area.height());
        QString line = preview;
        line.replace(u'\n', u' ');
        painter->drawText(previewRect, Qt::AlignRight | Qt::AlignVCenter,
            captionMetrics.elidedText(line, Qt::ElideRight, previewWidth));
    }
}

void ImportSnippetRow::paintMessage(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QColor color = kindOf(index) == RowKind::Warning
        ? Theme::Color::appWarning().resolved(option.palette)
        : Theme::Color::appValidationError().resolved(option.palette);
    const QFontMetrics metrics(fonts().caption);
    const QRect area = option.rect.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    const int size = metrics.height();
    drawSymbol(painter, index.data(ImportPreviewModel::SymbolRole).toString(),
        QRect(area.left(), area.top(), size, size), color);
    painter->setFont(fonts().caption);
    painter->setPen(color);
    painter->drawText(area.adjusted(size + symbolGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
        index.data().toString());
}

QSize ImportSnippetRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics captionMetrics(fonts().caption);
    switch (kindOf(index)) {
    case RowKind::Section:
        return {option.rect.width(), QFontMetrics(fonts().section).height() + 3 * verticalInset};
    case RowKind::Snippet: {
        int height = QFontMetrics(fonts().abbreviation).height() + 2 * verticalInset;
        if (!index.data(ImportPreviewModel::LabelRole).toString().isEmpty())
            height += lineGap + captionMetrics.height();
        return {option.rect.width(), height};
    }
    case RowKind::Warning:
    case RowKind::Error: {
        // Messages wrap at the list's width; the list lays its rows out
        // again when that changes.
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const int rowWidth = view ? view->viewport()->width() : option.rect.width();
        const int width = qMax(1, rowWidth - 2 * horizontalInset - captionMetrics.height() - symbolGap);
        const QRect text
            = captionMetrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, index.data().toString());
        return {option.rect.width(), qMax(text.height(), captionMetrics.height()) + 2 * verticalInset};
    }
    }
    return {};
}

QRect ImportSnippetRow::macrosSymbolRect(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QFontMetrics abbreviationMetrics(fonts().abbreviation);
    const int size = QFontMetrics(fonts().caption).height();
    const int left = option.rect.left() + horizontalInset
        + abbreviationMetrics.horizontalAdvance(index.data().toString()) + symbolGap;
    const int top = option.rect.top() + verticalInset + (abbreviationMetrics.height() - size) / 2;
    return {left, top, size, size};
}

bool ImportSnippetRow::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && kindOf(index) == RowKind::Snippet
        && index.data(ImportPreviewModel::HasMacrosRole).toBool()
        && macrosSymbolRect(option, index).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), macrosHelp, view);
        return true;
    }
    QToolTip::hideText();
    return event->type() == QEvent::ToolTip || QStyledItemDelegate::helpEvent(event, view, option, index);
}
