#include "ui/library/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace Theme {

namespace {

// Qt announces a new application palette to the application object; each
// binding re-resolves its colour then. A widget's own palette keeps an
// explicitly set role, so that role is set again. Q_OBJECT gives the class
// its own meta-object, so that findChildren<ColorBinding *> finds only
// bindings and never the widget's other children.
class ColorBinding final : public QObject
{
    Q_OBJECT

public:
    ColorBinding(QWidget *widget, QPalette::ColorRole role, const DynamicColor &color)
        : QObject(widget)
        , m_widget(widget)
        , m_role(role)
        , m_color(color)
    {
        apply();
        qApp->installEventFilter(this);
    }

    QPalette::ColorRole role() const { return m_role; }
    void setColor(const DynamicColor &color)
    {
        m_color = color;
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            apply();
        return false;
    }

private:
    void apply()
    {
        QPalette palette = m_widget->palette();
        palette.setColor(m_role, m_color.current());
        m_widget->setPalette(palette);
    }

    QWidget *m_widget;
    QPalette::ColorRole m_role;
    DynamicColor m_color;
};

} // namespace

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

DynamicColor::DynamicColor(QColor light, QColor dark)
    : m_light(light)
    , m_dark(dark)
{ }

QColor DynamicColor::resolved(const QPalette &palette) const
{
    return isDark(palette) ? m_dark : m_light;
}

QColor DynamicColor::current() const
{
    return resolved(QGuiApplication::palette());
}

void useColor(QWidget *widget, QPalette::ColorRole role, const DynamicColor &color)
{
    for (auto *binding : widget->findChildren<ColorBinding *>(Qt::FindDirectChildrenOnly)) {
        if (binding->role() == role) {
            binding->setColor(color);
            return;
        }
    }
    new ColorBinding(widget, role, color);
}

QIcon symbol(const QString &themeName, QStyle::StandardPixmap fallback)
{
    // Qt looks in these folders after the theme and its fallback theme, but
    // only while some theme is named: the freedesktop base theme stands in
    // where the desktop names none.
    static const bool isBundleSearched = [] {
        QIcon::setFallbackSearchPaths(QIcon::fallbackSearchPaths() << QStringLiteral(":/icons"));
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("hicolor"));
        return true;
    }();
    Q_UNUSED(isBundleSearched)
    // Not fromTheme() with a fallback: it takes a drawing, which has no
    // fixed sizes, for missing.
    return QIcon::hasThemeIcon(themeName) ? QIcon::fromTheme(themeName) : QApplication::style()->standardIcon(fallback);
}

QPainterPath GlassBackground::outline(const QRectF &rect) const
{
    const qreal radius = shape == Shape::Capsule ? std::min(rect.width(), rect.height()) / 2 : cornerRadius;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QColor GlassBackground::fill(const QPalette &palette) const
{
    QColor color = palette.color(QPalette::Window);
    if (!reduceTransparency)
        color.setAlphaF(0.92f);
    return color;
}

void GlassBackground::paint(QPainter &painter, const QRectF &rect, const QPalette &palette) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill(palette));
    painter.drawPath(outline(rect));
    painter.restore();
}

} // namespace Theme

namespace Theme::Color {

namespace {

// One value in both appearances.
DynamicColor fixed(QColor color)
{
    return DynamicColor(color, color);
}

} // namespace

const DynamicColor &appAccent()
{
    static const DynamicColor color({217, 96, 0}, {255, 146, 48});
    return color;
}

const DynamicColor &appAccentTint()
{
    static const DynamicColor color({255, 241, 230}, {120, 50, 0});
    return color;
}

const DynamicColor &appValidationSuccess()
{
    static const DynamicColor color({45, 106, 79}, {74, 222, 128});
    return color;
}

const DynamicColor &appValidationError()
{
    static const DynamicColor color({239, 68, 68}, {248, 113, 113});
    return color;
}

// Linux toolkits have no standard status colours of their own; these are the
// positive, negative and neutral text colours of KDE's Breeze scheme, which
// read on light and dark windows alike.
const DynamicColor &appSuccess()
{
    static const DynamicColor color = fixed({39, 174, 96});
    return color;
}

const DynamicColor &appError()
{
    static const DynamicColor color = fixed({218, 68, 83});
    return color;
}

const DynamicColor &appWarning()
{
    static const DynamicColor color = fixed({246, 116, 0});
    return color;
}

const DynamicColor &appCompareCurrent()
{
    static const DynamicColor color = appSuccess();
    return color;
}

const DynamicColor &appCompareVersion()
{
    static const DynamicColor color = appAccent();
    return color;
}

const DynamicColor &appStatExpansions()
{
    static const DynamicColor color = appAccent();
    return color;
}

const DynamicColor &appStatKeystrokes()
{
    static const DynamicColor color = appValidationSuccess();
    return color;
}

} // namespace Theme::Color

namespace Theme::Font {

namespace {

// Sizes of the text styles relative to the body style (13 points), so that
// each style keeps its proportion to the desktop's font.
constexpr qreal bodyPoints = 13;

QFont scaled(QFont font, qreal points)
{
    const qreal ratio = points / bodyPoints;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(6.0, font.pointSizeF() * ratio));
    else
        font.setPixelSize(std::max(8, qRound(font.pixelSize() * ratio)));
    return font;
}

QFont style(qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont font = scaled(QApplication::font(), points);
    font.setWeight(weight);
    return font;
}

QFont monospaced(qreal points)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont desktop = QApplication::font();
    if (desktop.pointSizeF() > 0)
        font.setPointSizeF(desktop.pointSizeF());
    return scaled(font, points);
}

constexpr qreal subheadlinePoints = 11;
constexpr qreal captionPoints = 10;
constexpr qreal caption2Points = 10;
constexpr qreal title2Points = 17;
constexpr qreal titlePoints = 22;
constexpr qreal title3Points = 15;

} // namespace

const QFont &appBody()
{
    static const QFont font = style(bodyPoints);
    return font;
}

const QFont &appSubheadlineMedium()
{
    static const QFont font = style(subheadlinePoints, QFont::Medium);
    return font;
}

const QFont &appCaption()
{
    static const QFont font = style(captionPoints);
    return font;
}

const QFont &appCaption2()
{
    static const QFont font = style(caption2Points);
    return font;
}

const QFont &appCaptionMonospaced()
{
    static const QFont font = monospaced(captionPoints);
    return font;
}

const QFont &appCaption2Monospaced()
{
    static const QFont font = monospaced(caption2Points);
    return font;
}

const QFont &appCaptionMedium()
{
    static const QFont font = style(captionPoints, QFont::Medium);
    return font;
}

const QFont &appHeadline()
{
    static const QFont font = style(bodyPoints, QFont::DemiBold);
    return font;
}

const QFont &appTitle2()
{
    static const QFont font = style(title2Points);
    return font;
}

const QFont &appTitleRoundedBold()
{
    static const QFont font = style(titlePoints, QFont::Bold);
    return font;
}

const QFont &appTitle3RoundedBold()
{
    static const QFont font = style(title3Points, QFont::Bold);
    return font;
}

const QFont &appIconMedium()
{
    static const QFont font = style(32, QFont::Light);
    return font;
}

const QFont &appIconLarge()
{
    static const QFont font = style(48, QFont::Light);
    return font;
}

const QFont &appIconHero()
{
    static const QFont font = style(60, QFont::Light);
    return font;
}

} // namespace Theme::Font

#include "Theme.moc"
