#include "ui/editor/AsyncDataImage.h"

#include "ui/editor/model/BackgroundWork.h"
#include "ui/library/Theme.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace {

// The widest the editor pane is drawn, in device pixels.
constexpr int widestPreview = 2400;

} // namespace

AsyncDataImage::AsyncDataImage(Sizing sizing, QString fallbackSymbol, QWidget *parent)
    : QWidget(parent)
    , m_sizing(sizing)
    , m_fallbackSymbol(std::move(fallbackSymbol))
{
    if (const auto *fixed = std::get_if<Fixed>(&m_sizing))
        setFixedSize(fixed->width, fixed->height);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void AsyncDataImage::setData(const std::optional<QByteArray> &data)
{
    if (data == m_data)
        return;
    m_data = data;
    m_image = {};
    const quint64 generation = ++m_generation;
    updateGeometry();
    update();
    if (!data)
        return;
    runInBackground(
        this, [bytes = *data, bound = bound()] { return decode(bytes, bound); },
        [this, generation](QImage image) {
            if (generation != m_generation)
                return;
            m_image = std::move(image);
            updateGeometry();
            update();
            emit decoded();
        });
}

QImage AsyncDataImage::decode(const QByteArray &bytes, QSize bound)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Formats that can decode smaller (JPEG) do; the others are scaled after.
    if (size.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > bound.width() || image.height() > bound.height()))
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QSize AsyncDataImage::bound() const
{
    const qreal ratio = devicePixelRatioF();
    if (const auto *fixed = std::get_if<Fixed>(&m_sizing))
        return QSize(fixed->width, fixed->height) * ratio;
    return QSize(widestPreview, int(std::get<MaxHeight>(m_sizing).height * ratio));
}

QSize AsyncDataImage::sizeHint() const
{
    if (const auto *fixed = std::get_if<Fixed>(&m_sizing))
        return {fixed->width, fixed->height};
    const int maxHeight = std::get<MaxHeight>(m_sizing).height;
    if (m_image.isNull())
        return {maxHeight, maxHeight};
    const QSize shown = (QSizeF(m_image.size()) / devicePixelRatioF()).toSize();
    return shown.scaled(shown.width(), maxHeight, Qt::KeepAspectRatio);
}

bool AsyncDataImage::hasHeightForWidth() const
{
    return std::holds_alternative<MaxHeight>(m_sizing);
}

int AsyncDataImage::heightForWidth(int width) const
{
    const int maxHeight = std::get<MaxHeight>(m_sizing).height;
    if (m_image.isNull() || m_image.width() == 0)
        return maxHeight;
    return std::min(maxHeight, width * m_image.height() / m_image.width());
}

void AsyncDataImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_image.isNull()) {
        const int side = std::min({width(), height(), 48});
        const QIcon icon = Theme::symbol(m_fallbackSymbol, QStyle::SP_FileIcon);
        icon.paint(&painter, QRect(QPoint(0, 0), QSize(side, side)), Qt::AlignCenter, QIcon::Disabled);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize shown = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, 0), shown), m_image);
}
