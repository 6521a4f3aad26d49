#include "ui/transfer/ExportFormatCard.h"

#include "ui/library/Theme.h"
#include "ui/transfer/TransferStyle.h"

#include <QPainter>

namespace {

constexpr qreal cornerRadius = 10;

SymbolCard::Look formatLook()
{
    return SymbolCard::Look {.size = QSize(140, 100),
        .spacing = 8,
        .iconSize = 24,
        .titleFont = Theme::Font::appSubheadlineMedium(),
        .descriptionFont = Theme::Font::appCaption2(),
        .cornerRadius = cornerRadius,
        .descriptionLines = 2};
}

} // namespace

ExportFormatCard::ExportFormatCard(ExportFormat format, QWidget *parent)
    : SymbolCard(symbolName(format), ExportFormats::rawValue(format), description(format), formatLook(), parent)
    , m_format(format)
{
    setCheckable(true);
    setObjectName(QStringLiteral("export-format-") + ExportFormats::rawValue(format).toLower());
    setAccessibleName(title() + QStringLiteral(", ") + SymbolCard::description());
}

QString ExportFormatCard::symbolName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Json:
        return QStringLiteral("doc.badge.gearshape");
    case ExportFormat::Csv:
        return QStringLiteral("tablecells");
    case ExportFormat::TextExpander:
        return QStringLiteral("arrow.right.doc.on.clipboard");
    }
    return {};
}

QString ExportFormatCard::description(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Json:
        return QStringLiteral("Full backup with all metadata");
    case ExportFormat::Csv:
        return QStringLiteral("Simple format for spreadsheets");
    case ExportFormat::TextExpander:
        return QStringLiteral("Compatible with TextExpander");
    }
    return {};
}

QColor ExportFormatCard::checkedFill() const
{
    // The accent, deepened where white text would not read on it.
    return Theme::readableOn(TransferStyle::accent(palette()), {Qt::white}, Qt::black, 4.5 * 1.1);
}

void ExportFormatCard::paintBackground(QPainter &painter, const QRectF &card) const
{
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(checkedFill());
        painter.drawRoundedRect(card, cornerRadius, cornerRadius);
        return;
    }
    Theme::GlassBackground {.reduceTransparency = false, .cornerRadius = cornerRadius}.paint(painter, card, palette());
    // Without a blurred backdrop the glass alone does not stand out from
    // the dialog: a faint outline marks the card.
    painter.setPen(QPen(TransferStyle::withAlpha(TransferStyle::secondary(palette()), 0.3), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);
}

SymbolCard::Colors ExportFormatCard::colors() const
{
    if (isChecked())
        return {Qt::white, Qt::white, Theme::secondaryOn(Qt::white, checkedFill())};
    return {
        TransferStyle::accent(palette()), palette().color(QPalette::WindowText), TransferStyle::secondary(palette())};
}
