#include "ui/panels/PanelStyle.h"

#include <QApplication>
#include <QWidget>

namespace PanelStyle {

namespace {

QFont smallerBy(qreal points)
{
    QFont font = QApplication::font();
    if (font.pointSizeF() > points + 1)
        font.setPointSizeF(font.pointSizeF() - points);
    return font;
}

void useTextColor(QWidget *widget, QPalette::ColorRole role, QPalette::ColorGroup group)
{
    QPalette palette = widget->palette();
    const QColor color = palette.color(group, role);
    for (const QPalette::ColorRole textRole : {QPalette::WindowText, QPalette::Text})
        palette.setColor(textRole, color);
    widget->setPalette(palette);
}

} // namespace

QFont subheadline()
{
    return smallerBy(1);
}

QFont captionMedium()
{
    QFont font = smallerBy(2);
    font.setWeight(QFont::Medium);
    return font;
}

void useSecondaryText(QWidget *widget)
{
    useTextColor(widget, QPalette::PlaceholderText, QPalette::Active);
}

void useTertiaryText(QWidget *widget)
{
    useTextColor(widget, QPalette::WindowText, QPalette::Disabled);
}

QIcon symbol(const QString &themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(themeName, QApplication::style()->standardIcon(fallback));
}

} // namespace PanelStyle
