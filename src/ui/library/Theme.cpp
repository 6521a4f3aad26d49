#include "ui/library/Theme.h"

#include "ui/library/PaletteSymbolEngine.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace Theme {

namespace {

// Says when Qt announces a new application palette to the application
// object. One application-wide filter for every follower: such a filter sees
// every event the program handles, each key recorded from other applications
// included, so one per colour binding would cost each of them.
class PaletteAnnouncer final : public QObject
{
    Q_OBJECT

public:
    static PaletteAnnouncer &instance()
    {
        // Guarded: a test program may end one application and start another.
        static QPointer<PaletteAnnouncer> announcer;
        if (!announcer)
            announcer = new PaletteAnnouncer(qApp);
        return *announcer;
    }

signals:
    void paletteChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            emit paletteChanged();
        return false;
    }

private:
    explicit PaletteAnnouncer(QObject *application)
        : QObject(application)
    {
        application->installEventFilter(this);
    }
};

// Applies itself now and again each time the application palette changes.
class PaletteFollower : public QObject
{
public:
    using QObject::QObject;

protected:
    // For the subclass's constructor, once it can apply itself.
    void follow()
    {
        apply();
        connect(&PaletteAnnouncer::instance(), &PaletteAnnouncer::paletteChanged, this, [this] { apply(); });
    }
    virtual void apply() = 0;
};

// Each binding re-resolves its colour when the palette changes. A widget's own palette keeps an
// explicitly set role, so that role is set again. Q_OBJECT gives the class
// its own meta-object, so that findChildren<ColorBinding *> finds only
// bindings and never the widget's other children.
class ColorBinding final : public PaletteFollower
{
    Q_OBJECT

public:
    // `isText`: the colour is drawn towards the palette's text colour until
    // it reads on the widget's background.
    ColorBinding(QWidget *widget, QPalette::ColorRole role, const DynamicColor &color, bool isText)
        : PaletteFollower(widget)
        , m_widget(widget)
        , m_role(role)
        , m_color(color)
        , m_isText(isText)
    {
        follow();
    }

    QPalette::ColorRole role() const { return m_role; }
    void setColor(const DynamicColor &color, bool isText)
    {
        m_color = color;
        m_isText = isText;
        apply();
    }

private:
    void apply() override
    {
        QPalette palette = m_widget->palette();
        QColor color = m_color.current();
        if (m_isText) {
            const QPalette &application = QGuiApplication::palette();
            const QPalette::ColorRole background
                = m_role == QPalette::ButtonText ? QPalette::Button : m_widget->backgroundRole();
            const QPalette::ColorRole text
                = m_role == QPalette::ButtonText ? QPalette::ButtonText : QPalette::WindowText;
            color = readableOn(color, {application.color(background)}, application.color(text));
        }
        palette.setColor(m_role, color);
        m_widget->setPalette(palette);
    }

    QWidget *m_widget;
    QPalette::ColorRole m_role;
    DynamicColor m_color;
    bool m_isText;
};

void bind(QWidget *widget, QPalette::ColorRole role, const DynamicColor &color, bool isText)
{
    for (auto *binding : widget->findChildren<ColorBinding *>(Qt::FindDirectChildrenOnly)) {
        if (binding->role() == role) {
            binding->setColor(color, isText);
            return;
        }
    }
    new ColorBinding(widget, role, color, isText);
}

// Keeps the application palette's secondary, link and disabled text
// colours readable; see keepSecondaryTextReadable().
class SecondaryTextGuard final : public PaletteFollower
{
public:
    SecondaryTextGuard() { follow(); }

private:
    void apply() override
    {
        QPalette palette = QGuiApplication::palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::PlaceholderText, secondaryText(palette, group));
        // Links are text on the window or in a field.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            for (const QPalette::ColorRole link : {QPalette::Link, QPalette::LinkVisited}) {
                palette.setColor(group, link,
                    readableOn(palette.color(group, link),
                        {palette.color(group, QPalette::Window), palette.color(group, QPalette::Base)},
                        palette.color(group, QPalette::Text)));
            }
        }
        // Disabled text need not stand out as much, but must still be read;
        // styles shade buttons up to their light colour.
        const QPalette::ColorGroup off = QPalette::Disabled;
        const auto readableDisabled = [&palette, off](QPalette::ColorRole text, std::initializer_list<QColor> behind) {
            palette.setColor(off, text,
                readableOn(palette.color(off, text), behind, palette.color(QPalette::Active, text), 3.0 * tintMargin));
        };
        readableDisabled(QPalette::WindowText, {palette.color(off, QPalette::Window)});
        readableDisabled(QPalette::Text, {palette.color(off, QPalette::Base)});
        readableDisabled(
            QPalette::ButtonText, {palette.color(off, QPalette::Button), palette.color(off, QPalette::Light)});
        // Setting the palette announces it again; the second pass finds
        // nothing to change.
        if (palette != QGuiApplication::palette())
            QApplication::setPalette(palette);
    }
};

} // namespace

void useSecondaryText(QWidget *widget)
{
    // By role rather than by value, so that the text follows a new palette;
    // keepSecondaryTextReadable() makes the role's colour readable.
    widget->setForegroundRole(QPalette::PlaceholderText);
}

std::unique_ptr<QObject> keepSecondaryTextReadable()
{
    return std::make_unique<SecondaryTextGuard>();
}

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
    bind(widget, role, color, false);
}

void useTextColor(QWidget *widget, QPalette::ColorRole role, const DynamicColor &color)
{
    bind(widget, role, color, true);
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
    // A desktop's icon theme draws for its own light or dark palette; with
    // the stand-in, the program's drawings take the palette's colour.
    const QString drawing = QStringLiteral(":/icons/%1.svg").arg(themeName);
    if (QIcon::themeName() == u"hicolor" && QFile::exists(drawing))
        return QIcon(new PaletteSymbolEngine(QIcon(drawing)));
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
