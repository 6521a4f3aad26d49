#include "ui/library/ReadableColors.h"

#include <algorithm>
#include <cmath>

namespace Theme {

namespace {

// Secondary text starts nearly half way from the text colour to its
// background, where the grey of a light theme still reads.
constexpr qreal secondaryShare = 0.45;

double luminance(const QColor &color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor mixed(const QColor &from, const QColor &to, qreal share)
{
    const auto mix = [share](qreal a, qreal b) { return a + (b - a) * share; };
    return QColor::fromRgbF(
        mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()));
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor readableOn(const QColor &color, std::initializer_list<QColor> backgrounds, const QColor &strong, double minimum)
{
    // Twenty steps are finer than the eye tells apart.
    constexpr int steps = 20;
    for (int step = 0; step < steps; ++step) {
        const QColor candidate = mixed(color, strong, qreal(step) / steps);
        if (std::all_of(backgrounds.begin(), backgrounds.end(),
                [&](const QColor &background) { return contrastRatio(candidate, background) >= minimum; }))
            return candidate;
    }
    return strong;
}

QColor secondaryText(const QPalette &palette, QPalette::ColorGroup group)
{
    const QColor text = palette.color(group, QPalette::Text);
    const QColor window = palette.color(group, QPalette::Window);
    const QColor base = palette.color(group, QPalette::Base);
    const double minimum = (group == QPalette::Disabled ? 3.0 : 4.5) * tintMargin;
    // The theme's own placeholder colour where it reads (it may be
    // translucent: what counts is how it lands on each background).
    const QColor placeholder = palette.color(group, QPalette::PlaceholderText);
    const auto landsOn = [&placeholder](const QColor &background) {
        return mixed(background, QColor(placeholder.rgb()), placeholder.alphaF());
    };
    if (contrastRatio(landsOn(window), window) >= minimum && contrastRatio(landsOn(base), base) >= minimum)
        return placeholder;
    return readableOn(mixed(text, mixed(window, base, 0.5), secondaryShare), {window, base}, text, minimum);
}

QColor secondaryOn(const QColor &text, const QColor &background)
{
    return readableOn(mixed(text, background, secondaryShare), {background}, text, 4.5 * tintMargin);
}

} // namespace Theme
