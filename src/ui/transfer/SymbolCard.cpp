#include "ui/transfer/SymbolCard.h"

#include "ui/transfer/TransferStyle.h"

#include <QPainter>
#include <QTextLayout>

namespace {

// The description wrapped into at most `lines` lines (0: any number), the
// last one elided when the text goes on.
QStringList wrapped(const QString &text, const QFont &font, int width, int lines)
{
    QStringList result;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines > 0 && result.size() == lines - 1) {
            result << QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        result << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return result;
}

} // namespace

SymbolCard::SymbolCard(
    const QString &symbolName, const QString &title, const QString &description, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbolName(symbolName)
    , m_title(title)
    , m_description(description)
    , m_look(std::move(look))
{
    setFixedSize(m_look.size);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void SymbolCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintBackground(painter, card);
    const Colors palette = colors();

    const int inset = 8;
    const int width = m_look.size.width() - 2 * inset;
    const QFontMetrics titleMetrics(m_look.titleFont);
    const QFontMetrics descriptionMetrics(m_look.descriptionFont);
    const QStringList descriptionLines = wrapped(m_description, m_look.descriptionFont, width, m_look.descriptionLines);
    const int height = m_look.iconSize + m_look.spacing + titleMetrics.height() + m_look.spacing
        + int(descriptionLines.size()) * descriptionMetrics.lineSpacing();
    int y = (m_look.size.height() - height) / 2;

    const QPixmap symbol
        = TransferStyle::tintedSymbol(m_symbolName, m_look.iconSize, palette.symbol, devicePixelRatioF());
    const QSizeF drawn = symbol.deviceIndependentSize();
    painter.drawPixmap(
        QPointF((m_look.size.width() - drawn.width()) / 2, y + (m_look.iconSize - drawn.height()) / 2), symbol);
    y += m_look.iconSize + m_look.spacing;

    painter.setFont(m_look.titleFont);
    painter.setPen(palette.title);
    painter.drawText(QRect(inset, y, width, titleMetrics.height()), Qt::AlignCenter,
        titleMetrics.elidedText(m_title, Qt::ElideRight, width));
    y += titleMetrics.height() + m_look.spacing;

    painter.setFont(m_look.descriptionFont);
    painter.setPen(palette.description);
    for (const QString &line : descriptionLines) {
        painter.drawText(QRect(inset, y, width, descriptionMetrics.lineSpacing()), Qt::AlignCenter, line);
        y += descriptionMetrics.lineSpacing();
    }

    if (hasFocus()) {
        QPen focusRing(palette.symbol, 2);
        painter.setPen(focusRing);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), m_look.cornerRadius, m_look.cornerRadius);
    }
}
