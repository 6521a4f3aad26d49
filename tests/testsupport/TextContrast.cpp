#include "testsupport/TextContrast.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace TextContrast {

namespace {

struct Recorded
{
    QString text;
    QRectF area;
    QColor color;
    QFont font;
};

// Keeps every text drawn through it and ignores everything else. All
// features are claimed, so that the painter hands text over as text rather
// than as outlines.
class TextRecorder final : public QPaintEngine
{
public:
    explicit TextRecorder(QList<Recorded> &texts)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_texts(texts)
    { }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override { }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
    void drawPath(const QPainterPath &) override { }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override { }
    void drawRects(const QRectF *, int) override { }
    void drawRects(const QRect *, int) override { }
    void drawLines(const QLineF *, int) override { }
    void drawLines(const QLine *, int) override { }
    void drawEllipse(const QRectF &) override { }
    void drawEllipse(const QRect &) override { }
    void drawPoints(const QPointF *, int) override { }
    void drawPoints(const QPoint *, int) override { }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { }
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { }
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF &origin, const QTextItem &item) override
    {
        // The state's transform includes where the widget sits in the window.
        const QRectF box(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        QColor color = state->pen().color();
        color.setAlphaF(color.alphaF() * state->opacity());
        m_texts.append({item.text(), state->transform().mapRect(box), color, item.font()});
    }

private:
    QList<Recorded> &m_texts;
};

// A surface the size of the window whose painters record texts. A painter
// opened while another one paints (a widget drawing its background first)
// gets an engine of its own.
class TextRecordingDevice final : public QPaintDevice
{
public:
    explicit TextRecordingDevice(const QWidget &window)
        : m_window(window)
    { }

    QPaintEngine *paintEngine() const override
    {
        for (const auto &engine : m_engines) {
            if (!engine->isActive())
                return engine.get();
        }
        m_engines.push_back(std::make_unique<TextRecorder>(texts));
        return m_engines.back().get();
    }

    mutable QList<Recorded> texts;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_window.width();
        case PdmHeight:
            return m_window.height();
        case PdmWidthMM:
            return m_window.widthMM();
        case PdmHeightMM:
            return m_window.heightMM();
        case PdmNumColors:
            return m_window.colorCount();
        case PdmDepth:
            return m_window.depth();
        case PdmDpiX:
            return m_window.logicalDpiX();
        case PdmDpiY:
            return m_window.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_window.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_window.physicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget &m_window;
    mutable std::vector<std::unique_ptr<TextRecorder>> m_engines;
};

double luminance(const QColor &color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor over(const QColor &top, const QColor &below)
{
    const qreal alpha = top.alphaF();
    const auto mix = [alpha](qreal a, qreal b) { return a * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(
        mix(top.redF(), below.redF()), mix(top.greenF(), below.greenF()), mix(top.blueF(), below.blueF()));
}

QColor mostCommonColour(const QImage &image, const QRect &area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    const auto most
        = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor(most->first);
}

// WCAG's large text: 18 points, or 14 points in bold.
bool isLarge(const QFont &font, const QWidget &widget)
{
    const qreal points
        = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / std::max(1, widget.logicalDpiY());
    return points >= 18 || (points >= 14 && font.weight() >= QFont::Bold);
}

QString nameOf(const QWidget &widget)
{
    return widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
}

} // namespace

QString DrawnText::describe() const
{
    return QStringLiteral("%1:1 %2 \"%3\" %4 on %5")
        .arg(contrast, 0, 'f', 2)
        .arg(widget, text, color.name(), background.name());
}

double ratio(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

QList<DrawnText> measure(QWidget &window)
{
    QImage picture(window.size(), QImage::Format_RGB32);
    // Translucent panels are seen over a window-coloured desktop.
    picture.fill(window.palette().color(QPalette::Window));
    {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, window.grab());
    }
    QList<QWidget *> widgets {&window};
    widgets += window.findChildren<QWidget *>();
    QList<DrawnText> measured;
    for (QWidget *widget : widgets) {
        if ((widget->isWindow() && widget != &window) || !widget->isVisible())
            continue;
        const QPoint offset = widget->mapTo(&window, QPoint());
        const QRegion shown = widget->visibleRegion().translated(offset) & picture.rect();
        if (shown.isEmpty())
            continue;
        TextRecordingDevice device(window);
        widget->render(&device, offset, QRegion(), QWidget::RenderFlags());
        for (const Recorded &recorded : std::as_const(device.texts)) {
            const QRect area = (shown & recorded.area.toAlignedRect()).boundingRect();
            if (area.isEmpty() || recorded.text.trimmed().isEmpty() || recorded.color.alpha() == 0)
                continue;
            DrawnText text;
            text.text = recorded.text;
            text.widget = nameOf(*widget);
            text.area = area;
            text.drawnArea = recorded.area.toAlignedRect();
            text.shownArea = shown.boundingRect();
            text.background = mostCommonColour(picture, area);
            text.color = over(recorded.color, text.background);
            text.isLarge = isLarge(recorded.font, *widget);
            text.isDisabled = !widget->isEnabled();
            text.contrast = ratio(text.color, text.background);
            measured.append(text);
        }
    }
    return measured;
}

QPalette lightPalette()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = fusion->standardPalette();
    // Fusion's own selection (white on a light blue) reads at 3.7:1.
    palette.setColor(QPalette::Highlight, QColor(0x1f, 0x5f, 0x99));
    return palette;
}

QPalette darkPalette()
{
    const QColor window(49, 54, 59);
    const QColor view(35, 38, 41);
    const QColor text(239, 240, 241);
    QPalette palette(
        text, window, window.lighter(130), window.darker(130), window.darker(110), text, text, view, window);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(30, 92, 138));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::Link, QColor(29, 153, 243));
    palette.setColor(QPalette::LinkVisited, QColor(155, 89, 182));
    palette.setColor(QPalette::PlaceholderText, QColor(161, 169, 177));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(130, 137, 144));
    return palette;
}

QPalette highContrastPalette()
{
    QPalette palette(
        Qt::white, Qt::black, Qt::white, Qt::gray, Qt::darkGray, Qt::white, Qt::white, Qt::black, Qt::black);
    palette.setColor(QPalette::AlternateBase, QColor(20, 20, 20));
    palette.setColor(QPalette::Highlight, Qt::yellow);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Link, Qt::cyan);
    palette.setColor(QPalette::LinkVisited, Qt::magenta);
    palette.setColor(QPalette::PlaceholderText, QColor(200, 200, 200));
    palette.setColor(QPalette::ToolTipBase, Qt::black);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(170, 170, 170));
    return palette;
}

void switchApplicationPalette(const QPalette &palette)
{
    QApplication::setPalette(palette);
    // Qt announces a new palette to the application object only while its
    // event loop runs; the switch is told the same way here.
    QEvent changed(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(qApp, &changed);
}

} // namespace TextContrast
