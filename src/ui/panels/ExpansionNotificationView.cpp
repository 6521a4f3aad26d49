#include "ui/panels/ExpansionNotificationView.h"

#include "ui/library/Theme.h"
#include "ui/panels/PanelStyle.h"

#include <QPainter>

#include <algorithm>

namespace {

using State = ExpansionNotificationContent::State;

constexpr int popupRadius = 12;
constexpr int badgeSize = 36;
constexpr int popupMargin = 12;
constexpr int subtlePaddingX = 16;
constexpr int subtleSpacing = 8;

QFont popupTitleFont()
{
    QFont font = Theme::Font::appBody();
    font.setWeight(QFont::Medium);
    return font;
}

// How the popup's texts fit a text column of `width`: an error's title
// (which names the application) and its second line each take up to two
// lines, so that neither is cut short.
struct PopupLines
{
    int title = 1;
    int second = 1;
    int titleHeight = 0;
    int captionHeight = 0;

    PopupLines(const ExpansionNotificationContent &content, int width)
        : titleHeight(QFontMetrics(popupTitleFont()).height())
        , captionHeight(QFontMetrics(Theme::Font::appCaption()).height())
    {
        if (content.state != State::Error)
            return;
        if (QFontMetrics(popupTitleFont()).horizontalAdvance(content.title) > width)
            title = 2;
        if (QFontMetrics(Theme::Font::appCaption()).horizontalAdvance(content.secondLine) > width)
            second = 2;
    }

    int height() const { return title * titleHeight + 2 + second * captionHeight; }
};

int popupTextWidth(int popupWidth)
{
    return popupWidth - 2 * popupMargin - badgeSize - 12;
}

const Theme::DynamicColor &stateColor(State state)
{
    return state == State::Error ? Theme::Color::appWarning() : Theme::Color::appSuccess();
}

QIcon stateSymbol(State state, bool badge)
{
    switch (state) {
    case State::Error:
        return PanelStyle::symbol(QStringLiteral("dialog-warning"), QStyle::SP_MessageBoxWarning);
    case State::Copied:
        return PanelStyle::symbol(QStringLiteral("edit-copy"), QStyle::SP_DialogSaveButton);
    case State::Expanded:
        return badge ? PanelStyle::symbol(QStringLiteral("insert-text"), QStyle::SP_ArrowRight)
                     : PanelStyle::symbol(QStringLiteral("emblem-ok"), QStyle::SP_DialogApplyButton);
    }
    return {};
}

// The symbol's shape in one colour.
QPixmap tinted(const QIcon &icon, int size, const QColor &color)
{
    QPixmap pixmap = icon.pixmap(size, size);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

void drawLine(QPainter &painter, const QRect &rect, const QFont &font, const QColor &color, const QString &text,
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, alignment, QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

ExpansionNotificationView::ExpansionNotificationView(
    ExpansionNotificationContent content, NotificationStyle style, bool reduceTransparency, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_style(style)
    , m_reduceTransparency(reduceTransparency)
{
    setObjectName(QStringLiteral("expansion-notification"));
    setAccessibleName(m_content.accessibleText);
}

QPainterPath ExpansionNotificationView::outline() const
{
    return Theme::GlassBackground {m_reduceTransparency, m_style == NotificationStyle::Popup ? popupRadius : 0.0,
        m_style == NotificationStyle::Popup ? Theme::GlassBackground::Shape::RoundedRect
                                            : Theme::GlassBackground::Shape::Capsule}
        .outline(rect());
}

void ExpansionNotificationView::paintEvent(QPaintEvent *)
{
    if (m_style == NotificationStyle::None)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(), Theme::GlassBackground {m_reduceTransparency}.fill(palette()));
    if (m_style == NotificationStyle::Subtle)
        paintSubtle(painter);
    else
        paintPopup(painter);
}

int ExpansionNotificationView::subtleWidth(const ExpansionNotificationContent &content)
{
    const int symbol = QFontMetrics(Theme::Font::appBody()).height();
    return 2 * subtlePaddingX + symbol + subtleSpacing
        + QFontMetrics(Theme::Font::appSubheadlineMedium()).horizontalAdvance(content.subtleText) + 2;
}

void ExpansionNotificationView::paintSubtle(QPainter &painter)
{
    const QRect inner = rect().adjusted(subtlePaddingX, 8, -subtlePaddingX, -8);
    const int size = QFontMetrics(Theme::Font::appBody()).height();
    const QFontMetrics textMetrics(Theme::Font::appSubheadlineMedium());
    // A pixel to spare: elision measures the same text a little wider.
    const int textWidth
        = std::min(textMetrics.horizontalAdvance(m_content.subtleText) + 2, inner.width() - size - subtleSpacing);
    // The row is centred in the capsule.
    const int left = inner.left() + (inner.width() - size - subtleSpacing - textWidth) / 2;
    painter.drawPixmap(left, inner.center().y() - size / 2,
        tinted(stateSymbol(m_content.state, false), size, stateColor(m_content.state).resolved(palette())));
    drawLine(painter, QRect(left + size + subtleSpacing, inner.top(), textWidth, inner.height()),
        Theme::Font::appSubheadlineMedium(), palette().color(QPalette::WindowText), m_content.subtleText);
}

int ExpansionNotificationView::popupHeight(const ExpansionNotificationContent &content, int width, int atLeast)
{
    return std::max(atLeast, PopupLines(content, popupTextWidth(width)).height() + 2 * popupMargin);
}

void ExpansionNotificationView::paintPopup(QPainter &painter)
{
    const QRect inner = rect().adjusted(popupMargin, popupMargin, -popupMargin, -popupMargin);
    const QRect badge(inner.left(), inner.center().y() - badgeSize / 2, badgeSize, badgeSize);
    painter.setPen(Qt::NoPen);
    const QColor color = stateColor(m_content.state).resolved(palette());
    QLinearGradient gradient(badge.topLeft(), badge.bottomLeft());
    gradient.setColorAt(0, color.lighter(115));
    gradient.setColorAt(1, color);
    painter.setBrush(gradient);
    painter.drawEllipse(badge);
    const int symbol = QFontMetrics(Theme::Font::appBody()).height();
    painter.drawPixmap(badge.center().x() - symbol / 2 + 1, badge.center().y() - symbol / 2 + 1,
        tinted(stateSymbol(m_content.state, true), symbol, palette().color(QPalette::Window)));

    const QRect text = inner.adjusted(badgeSize + 12, 0, 0, 0);
    const PopupLines lines(m_content, text.width());
    const int captionHeight = lines.captionHeight;
    const QFont caption = Theme::Font::appCaption();
    const QColor secondary = PanelStyle::secondaryColor(palette());
    const int top = text.center().y() - lines.height() / 2;
    const QRect title(text.left(), top, text.width(), lines.title * lines.titleHeight);
    if (lines.title > 1) {
        painter.setFont(popupTitleFont());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_content.title);
    } else {
        drawLine(painter, title, popupTitleFont(), palette().color(QPalette::WindowText), m_content.title);
    }
    const QRect second(text.left(), top + title.height() + 2, text.width(), lines.second * captionHeight);
    if (m_content.state != ExpansionNotificationContent::State::Expanded) {
        painter.setFont(caption);
        painter.setPen(secondary);
        painter.drawText(second, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_content.secondLine);
        return;
    }
    // abbreviation → preview
    const QFont monospaced = Theme::Font::appCaptionMonospaced();
    const int abbreviationWidth
        = std::min(QFontMetrics(monospaced).horizontalAdvance(m_content.abbreviation), second.width() / 2);
    drawLine(painter, QRect(second.left(), second.top(), abbreviationWidth, captionHeight), monospaced, secondary,
        m_content.abbreviation);
    const int arrowLeft = second.left() + abbreviationWidth + 4;
    const QFontMetrics arrowMetrics(Theme::Font::appCaption2());
    drawLine(painter, QRect(arrowLeft, second.top(), arrowMetrics.horizontalAdvance(u'→'), captionHeight),
        Theme::Font::appCaption2(), PanelStyle::secondaryColor(palette()), QStringLiteral("→"));
    const int previewLeft = arrowLeft + arrowMetrics.horizontalAdvance(u'→') + 4;
    drawLine(painter, QRect(previewLeft, second.top(), second.right() - previewLeft, captionHeight), caption, secondary,
        m_content.preview);
}
