#include "ui/panels/PanelStyle.h"

#include "ui/library/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QWidget>

namespace PanelStyle {

namespace {

QFont smallerBy(qreal points, QFont font = QApplication::font())
{
    if (font.pointSizeF() > points + 1)
        font.setPointSizeF(font.pointSizeF() - points);
    return font;
}

void useTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole textRole : {QPalette::WindowText, QPalette::Text})
        palette.setColor(textRole, color);
    widget->setPalette(palette);
}

} // namespace

QFont subheadline()
{
    return smallerBy(1);
}

QFont subheadlineMedium()
{
    QFont font = subheadline();
    font.setWeight(QFont::Medium);
    return font;
}

QFont caption2()
{
    return smallerBy(3);
}

QFont caption()
{
    return smallerBy(2);
}

QFont captionMedium()
{
    QFont font = caption();
    font.setWeight(QFont::Medium);
    return font;
}

QFont caption2Monospaced()
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(QApplication::font().pointSizeF());
    return smallerBy(3, fixed);
}

QColor secondaryColor(const QPalette &palette)
{
    return Theme::secondaryText(palette);
}

QColor footerTextColor(const QPalette &palette)
{
    constexpr qreal towardsWindow = 0.25;
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const auto mix = [](qreal a, qreal b) { return a + (b - a) * towardsWindow; };
    return QColor::fromRgbF(
        mix(text.redF(), window.redF()), mix(text.greenF(), window.greenF()), mix(text.blueF(), window.blueF()));
}

void useFooterText(QWidget *widget)
{
    useTextColor(widget, footerTextColor(widget->palette()));
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QIcon symbol(const QString &themeName, QStyle::StandardPixmap fallback)
{
    return Theme::symbol(themeName, fallback);
}

} // namespace PanelStyle
