#pragma once

#include "transfer/ExportService.h"
#include "ui/transfer/SymbolCard.h"

// One export format on the export dialog: a checkable card, filled with the
// accent while it is the chosen one.
class ExportFormatCard final : public SymbolCard
{
    Q_OBJECT

public:
    explicit ExportFormatCard(ExportFormat format, QWidget *parent = nullptr);

    ExportFormat format() const { return m_format; }

    static QString symbolName(ExportFormat format);
    static QString description(ExportFormat format);

protected:
    void paintBackground(QPainter &painter, const QRectF &card) const override;
    Colors colors() const override;

private:
    // The fill of the chosen card, under white text.
    QColor checkedFill() const;

    ExportFormat m_format;
};
