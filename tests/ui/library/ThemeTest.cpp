#include "ui/library/Theme.h"

#include "testsupport/QtPrinters.h"
#include "testsupport/TextContrast.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QPalette paletteWithWindow(QColor window)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    return palette;
}

const QPalette light = paletteWithWindow(QColor(239, 239, 239));
const QPalette dark = paletteWithWindow(QColor(42, 46, 50));

// Restores the application's palette that a test changes.
class ApplicationPalette : public ::testing::Test
{
protected:
    ~ApplicationPalette() override { QApplication::setPalette(m_saved); }

    // Qt announces a new palette to the application object only while its
    // event loop runs; a test announces it the same way itself.
    static void switchTo(const QPalette &palette)
    {
        QApplication::setPalette(palette);
        QEvent changed(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(qApp, &changed);
    }

private:
    QPalette m_saved = QApplication::palette();
};

struct DynamicCase
{
    const char *name;
    const Theme::DynamicColor &(*token)();
    QColor light;
    QColor dark;
};

class DynamicTokens : public ::testing::TestWithParam<DynamicCase>
{ };

TEST_P(DynamicTokens, TakeTheComponentsOfTheAppearanceTheyAreDrawnIn)
{
    const auto &token = GetParam().token();
    EXPECT_EQ(token.resolved(light), GetParam().light);
    EXPECT_EQ(token.resolved(dark), GetParam().dark);
    EXPECT_EQ(token.resolved(paletteWithWindow(Qt::black)), GetParam().dark) << "high-contrast dark counts as dark";
    EXPECT_EQ(token.resolved(paletteWithWindow(Qt::white)), GetParam().light);
    EXPECT_EQ(token.resolved(dark).alpha(), 255);
}

INSTANTIATE_TEST_SUITE_P(Theme, DynamicTokens,
    ::testing::Values(DynamicCase {"accentTint", &Theme::Color::appAccentTint, {255, 241, 230}, {120, 50, 0}},
        DynamicCase {"validationSuccess", &Theme::Color::appValidationSuccess, {45, 106, 79}, {74, 222, 128}},
        DynamicCase {"validationError", &Theme::Color::appValidationError, {239, 68, 68}, {248, 113, 113}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Theme, CopyTokensAreTheirOwnValuesEqualToTheirSources)
{
    EXPECT_EQ(Theme::Color::appCompareVersion(), Theme::Color::appAccent());
    EXPECT_EQ(Theme::Color::appStatExpansions(), Theme::Color::appAccent());
    EXPECT_EQ(Theme::Color::appStatKeystrokes(), Theme::Color::appValidationSuccess());
    EXPECT_EQ(Theme::Color::appCompareCurrent(), Theme::Color::appSuccess());
    EXPECT_NE(&Theme::Color::appCompareVersion(), &Theme::Color::appAccent());
    EXPECT_NE(&Theme::Color::appStatKeystrokes(), &Theme::Color::appValidationSuccess());
}

TEST(Theme, AccentReadsAgainstItsTintInBothAppearances)
{
    for (const QPalette &palette : {light, dark}) {
        const QColor accent = Theme::Color::appAccent().resolved(palette);
        const QColor tint = Theme::Color::appAccentTint().resolved(palette);
        EXPECT_GT(std::abs(accent.lightness() - tint.lightness()), 60);
        EXPECT_GT(accent.red(), accent.blue()) << "the accent is orange";
    }
}

TEST(Theme, TextStylesKeepTheirProportionsToTheDesktopFont)
{
    const qreal body = QApplication::font().pointSizeF();
    EXPECT_DOUBLE_EQ(Theme::Font::appBody().pointSizeF(), body);
    EXPECT_LT(Theme::Font::appCaption().pointSizeF(), Theme::Font::appSubheadlineMedium().pointSizeF());
    EXPECT_LT(Theme::Font::appSubheadlineMedium().pointSizeF(), body);
    EXPECT_GT(Theme::Font::appTitle2().pointSizeF(), body);
    EXPECT_GT(Theme::Font::appTitleRoundedBold().pointSizeF(), Theme::Font::appTitle3RoundedBold().pointSizeF());
    EXPECT_EQ(Theme::Font::appSubheadlineMedium().weight(), QFont::Medium);
    EXPECT_EQ(Theme::Font::appCaptionMedium().weight(), QFont::Medium);
    EXPECT_EQ(Theme::Font::appHeadline().weight(), QFont::DemiBold);
    EXPECT_EQ(Theme::Font::appTitleRoundedBold().weight(), QFont::Bold);
    EXPECT_EQ(Theme::Font::appIconHero().weight(), QFont::Light);
    EXPECT_LT(Theme::Font::appIconMedium().pointSizeF(), Theme::Font::appIconLarge().pointSizeF());
    EXPECT_LT(Theme::Font::appIconLarge().pointSizeF(), Theme::Font::appIconHero().pointSizeF());
    EXPECT_TRUE(QFontInfo(Theme::Font::appCaptionMonospaced()).fixedPitch());
    EXPECT_DOUBLE_EQ(Theme::Font::appCaption2Monospaced().pointSizeF(), Theme::Font::appCaption2().pointSizeF());
}

TEST_F(ApplicationPalette, BoundColorFollowsASwitchBetweenLightAndDark)
{
    switchTo(light);
    QLabel label;
    Theme::useColor(&label, QPalette::WindowText, Theme::Color::appValidationError());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(239, 68, 68));

    switchTo(dark);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(248, 113, 113));

    Theme::useColor(&label, QPalette::WindowText, Theme::Color::appValidationSuccess());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(74, 222, 128)) << "binding again replaces the colour";
    switchTo(light);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(45, 106, 79));
}

// Other children (a layout's widgets, an earlier binding's neighbours) are
// not bindings: each role of a container is bound and recoloured on its own.
TEST_F(ApplicationPalette, AContainersOwnChildrenAreNotTakenForItsBindings)
{
    switchTo(light);
    QWidget container;
    new QLabel(&container);
    new QObject(&container);
    Theme::useColor(&container, QPalette::WindowText, Theme::Color::appValidationError());
    Theme::useColor(&container, QPalette::ButtonText, Theme::Color::appAccent());
    EXPECT_EQ(container.palette().color(QPalette::WindowText), QColor(239, 68, 68));

    switchTo(dark);
    EXPECT_EQ(container.palette().color(QPalette::WindowText), QColor(248, 113, 113));
    EXPECT_EQ(container.palette().color(QPalette::ButtonText), QColor(255, 146, 48));
}

// Palettes whose own placeholder colour is too faint, as Qt's default (the
// text at half strength) and many desktop themes give it.
QPalette withText(QColor window, QColor base, QColor text)
{
    QPalette palette = paletteWithWindow(window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Button, window);
    QColor faint = text;
    faint.setAlphaF(0.3);
    palette.setColor(QPalette::PlaceholderText, faint);
    // Disabled text a tenth of the way from the window to the text.
    const QColor nearWindow = QColor::fromRgbF(window.redF() + (text.redF() - window.redF()) * 0.1,
        window.greenF() + (text.greenF() - window.greenF()) * 0.1,
        window.blueF() + (text.blueF() - window.blueF()) * 0.1);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, nearWindow);
    return palette;
}

const QPalette readingPalettes[] {
    withText(QColor(239, 239, 239), Qt::white, Qt::black),
    withText(QColor(49, 54, 59), QColor(35, 38, 41), QColor(239, 240, 241)),
    withText(Qt::black, Qt::black, Qt::white),
    withText(Qt::white, Qt::white, Qt::black),
    withText(QColor(128, 128, 128), QColor(140, 140, 140), Qt::black),
};

// Secondary, disabled and token-coloured texts read in every palette, and
// follow a switch from one to the next.
TEST_F(ApplicationPalette, SecondaryAndTokenTextsReadInEveryPalette)
{
    const std::unique_ptr<QObject> keeper = Theme::keepSecondaryTextReadable();
    QLabel warning;
    Theme::useTextColor(&warning, QPalette::WindowText, Theme::Color::appWarning());
    QLabel accent;
    Theme::useTextColor(&accent, QPalette::ButtonText, Theme::Color::appAccent());
    for (const QPalette &palette : readingPalettes) {
        switchTo(palette);
        SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString());
        const QColor window = palette.color(QPalette::Window);
        const QColor base = palette.color(QPalette::Base);
        const QColor secondary = QApplication::palette().color(QPalette::PlaceholderText);
        EXPECT_EQ(secondary, Theme::secondaryText(palette));
        EXPECT_GE(Theme::contrastRatio(secondary, window), 4.5);
        EXPECT_GE(Theme::contrastRatio(secondary, base), 4.5);
        EXPECT_NE(secondary, palette.color(QPalette::Text)) << "secondary, not the main text";
        EXPECT_GE(Theme::contrastRatio(warning.palette().color(QPalette::WindowText), window), 4.5);
        EXPECT_GE(Theme::contrastRatio(accent.palette().color(QPalette::ButtonText), window), 4.5);
        const QPalette kept = QApplication::palette();
        EXPECT_GE(Theme::contrastRatio(kept.color(QPalette::Disabled, QPalette::WindowText), window), 3.0);
        EXPECT_GE(Theme::contrastRatio(kept.color(QPalette::Disabled, QPalette::Text), base), 3.0);
        EXPECT_LT(Theme::contrastRatio(kept.color(QPalette::Disabled, QPalette::Text), base),
            Theme::contrastRatio(palette.color(QPalette::Text), base))
            << "disabled text stays fainter than enabled";
    }
    const QColor selection(0x30, 0x8c, 0xc6);
    EXPECT_EQ(Theme::secondaryOn(Qt::white, selection), QColor(Qt::white))
        << "where the text itself reads less than 4.5:1, secondary text is as strong as the text";
    QPalette readable = readingPalettes[0];
    readable.setColor(QPalette::PlaceholderText, QColor(90, 90, 90));
    switchTo(readable);
    EXPECT_EQ(QApplication::palette().color(QPalette::PlaceholderText), QColor(90, 90, 90))
        << "a theme's own readable colour is kept";
}

TEST(Theme, ContrastIsWcagsRatio)
{
    EXPECT_DOUBLE_EQ(Theme::contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(Theme::contrastRatio(Qt::white, Qt::white), 1.0);
    EXPECT_NEAR(Theme::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

QImage painted(const Theme::GlassBackground &glass, const QPalette &palette, QSize size = {120, 40})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    glass.paint(painter, QRectF(QPointF(0, 0), size), palette);
    return image;
}

// On a desktop whose icon theme has none of them, commands with different
// names still show different symbols: the program's own drawings, not one
// shared style icon.
TEST(Theme, SymbolsWithoutAnIconThemeAreTheirOwnDrawings)
{
    const QString desktopTheme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("no-such-icon-theme"));
    const auto drawn = [](const char *name) {
        return Theme::symbol(QString::fromLatin1(name), QStyle::SP_FileDialogNewFolder).pixmap(24, 24).toImage();
    };
    const QList<const char *> names {"document-new", "folder-new", "edit-duplicate", "edit-copy", "view-statistics",
        "input-keyboard", "appointment-soon", "media-playback-start", "media-playback-pause"};
    QList<QImage> images;
    for (const char *name : names) {
        images << drawn(name);
        EXPECT_FALSE(images.constLast().isNull()) << name;
    }
    for (qsizetype first = 0; first < images.size(); ++first)
        for (qsizetype second = first + 1; second < images.size(); ++second)
            EXPECT_NE(images[first], images[second]) << names[first] << " and " << names[second];
    QIcon::setThemeName(desktopTheme);
}

// The strongest colour a symbol draws, against a clear background.
QColor strongestColour(const QImage &image)
{
    QColor strongest(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > strongest.alpha())
                strongest = image.pixelColor(x, y);
    return strongest;
}

// Where the desktop names no icon theme, the program's drawings take the
// palette's secondary text colour (the disabled one on a disabled control),
// so that they read on a dark window as on a light one, and follow a switch
// from one palette to the other.
TEST_F(ApplicationPalette, OwnDrawingsTakeThePalettesSecondaryTextColour)
{
    const QString desktopTheme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QIcon trash = Theme::symbol(QStringLiteral("edit-delete"), QStyle::SP_TrashIcon);
    for (const QPalette &palette : {TextContrast::lightPalette(), TextContrast::darkPalette()}) {
        switchTo(palette);
        SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString());
        const QColor normal = strongestColour(trash.pixmap(24, 24).toImage());
        EXPECT_EQ(normal.rgb(), Theme::secondaryText(QApplication::palette()).rgb());
        EXPECT_GE(Theme::contrastRatio(normal, palette.color(QPalette::Window)), 4.5);
        const QColor disabled = strongestColour(trash.pixmap(24, 24, QIcon::Disabled).toImage());
        EXPECT_EQ(disabled.rgb(), Theme::secondaryText(QApplication::palette(), QPalette::Disabled).rgb());
        EXPECT_GE(Theme::contrastRatio(disabled, palette.color(QPalette::Window)), 3.0);
    }
    QIcon::setThemeName(desktopTheme);
}

TEST(GlassBackground, IsTranslucentWindowColourInsideItsOutlineOnly)
{
    const QImage image = painted({false, 12, Theme::GlassBackground::Shape::RoundedRect}, dark);
    const QColor centre = image.pixelColor(60, 20);
    EXPECT_NEAR(centre.alphaF(), 0.92, 0.01);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corner is cut";
    EXPECT_GT(qAlpha(image.pixel(12, 0)), 200) << "the top edge begins after the radius";
}

TEST(GlassBackground, ReducedTransparencyIsOpaqueInTheSameOutline)
{
    const QImage image = painted({true, 12, Theme::GlassBackground::Shape::RoundedRect}, dark);
    EXPECT_EQ(image.pixelColor(60, 20), dark.color(QPalette::Window));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(Theme::GlassBackground({true, 12}).outline({0, 0, 120, 40}),
        Theme::GlassBackground({false, 12}).outline({0, 0, 120, 40}));
}

TEST(GlassBackground, CapsuleRoundsTheShortSideWhateverTheRadius)
{
    const QImage image = painted({false, 2, Theme::GlassBackground::Shape::Capsule}, light);
    EXPECT_EQ(qAlpha(image.pixel(4, 4)), 0) << "a radius of 2 would have filled this";
    EXPECT_GT(qAlpha(image.pixel(20, 1)), 200);
    EXPECT_GT(qAlpha(image.pixel(60, 20)), 200);
}

} // namespace
