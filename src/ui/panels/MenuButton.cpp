#include "ui/panels/MenuButton.h"

#include "ui/library/Theme.h"
#include "ui/panels/PanelStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int paddingX = 12;
constexpr int paddingY = 8;
constexpr int iconWidth = 20;
constexpr int spacing = 6;
constexpr int lineSpacing = 2;
constexpr int cornerRadius = 6;

QFont subtitleFont()
{
    QFont font = Theme::Font::appCaptionMonospaced();
    return font;
}

QString shortcutInRoom(const QString &shortcut, int room)
{
    const QString shown = QFontMetrics(PanelStyle::caption()).elidedText(shortcut, Qt::ElideRight, std::max(0, room));
    return shown == QStringView(u"\u2026") ? QString() : shown;
}

} // namespace

MenuButton::MenuButton(Content content, QWidget *parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setContent(std::move(content));
}

void MenuButton::setContent(Content content)
{
    m_content = std::move(content);
    setText(m_content.title);
    setAccessibleName(accessibleText(m_content));
    updateGeometry();
    update();
}

QString MenuButton::accessibleText(const Content &content)
{
    QStringList parts {content.title};
    if (!content.subtitle.isEmpty())
        parts << content.subtitle;
    if (!content.shortcut.isEmpty())
        parts << QStringLiteral("Shortcut: ") + content.shortcut;
    return parts.join(QStringLiteral(", "));
}

int MenuButton::rowHeight(bool hasSubtitle)
{
    int height = QFontMetrics(QFont()).height();
    if (hasSubtitle)
        height += lineSpacing + QFontMetrics(subtitleFont()).height();
    return height + 2 * paddingY;
}

QSize MenuButton::sizeHint() const
{
    // The width that shows the title and the shortcut whole; the subtitle
    // (a snippet's content) may be elided.
    int width = 2 * paddingX + QFontMetrics(QFont()).horizontalAdvance(m_content.title);
    if (!m_content.icon.isNull())
        width += iconWidth + spacing;
    if (!m_content.shortcut.isEmpty())
        width += spacing + QFontMetrics(PanelStyle::caption()).horizontalAdvance(m_content.shortcut);
    return {width + 1, rowHeight(!m_content.subtitle.isEmpty())};
}

void MenuButton::paintRow(
    QPainter &painter, const QRect &rect, const QPalette &palette, const Content &content, bool isHovered)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered) {
        QColor highlight = palette.color(QPalette::WindowText);
        highlight.setAlphaF(0.08);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect), cornerRadius, cornerRadius);
        painter.fillPath(path, highlight);
    }
    QRect inner = rect.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    if (!content.icon.isNull()) {
        const int size = QFontMetrics(QFont()).height();
        const QRect icon(inner.left() + (iconWidth - size) / 2, inner.center().y() - size / 2 + 1, size, size);
        content.icon.paint(&painter, icon, Qt::AlignCenter, QIcon::Disabled);
        inner.setLeft(inner.left() + iconWidth + spacing);
    }
    const QFontMetrics titleMetrics {QFont()};
    // The title comes first: the shortcut takes the room the title leaves,
    // shortened, or is left out where not even a shortened one fits.
    const QString shortcut
        = shortcutInRoom(content.shortcut, inner.width() - titleMetrics.horizontalAdvance(content.title) - spacing);
    if (!shortcut.isEmpty()) {
        const QFont font = PanelStyle::caption();
        const int width = QFontMetrics(font).horizontalAdvance(shortcut);
        painter.setFont(font);
        painter.setPen(PanelStyle::secondaryColor(palette));
        painter.drawText(QRect(inner.right() - width + 1, inner.top(), width, inner.height()),
            Qt::AlignRight | Qt::AlignVCenter, shortcut);
        inner.setRight(inner.right() - width - spacing);
    }
    int titleTop = inner.top();
    if (!content.subtitle.isEmpty())
        titleTop
            = inner.center().y() - (titleMetrics.height() + lineSpacing + QFontMetrics(subtitleFont()).height()) / 2;
    else
        titleTop = inner.center().y() - titleMetrics.height() / 2;
    const QRect title(inner.left(), titleTop, inner.width(), titleMetrics.height());
    painter.setFont(QFont());
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(
        title, Qt::AlignLeft | Qt::AlignVCenter, titleMetrics.elidedText(content.title, Qt::ElideRight, title.width()));
    if (!content.subtitle.isEmpty()) {
        const QFontMetrics metrics(subtitleFont());
        const QRect subtitle(inner.left(), title.bottom() + 1 + lineSpacing, inner.width(), metrics.height());
        painter.setFont(subtitleFont());
        painter.setPen(PanelStyle::secondaryColor(palette));
        painter.drawText(subtitle, Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(content.subtitle, Qt::ElideRight, subtitle.width()));
    }
    painter.restore();
}

void MenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRow(painter, rect(), palette(), m_content, underMouse());
}
