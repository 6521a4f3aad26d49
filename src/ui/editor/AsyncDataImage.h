#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QWidget>

#include <optional>
#include <variant>

// Image bytes decoded in the background, with a fallback symbol until then
// or when they are no image. Decoding is bounded to what the view can show,
// so a photo of many megapixels never reaches the main thread whole.
class AsyncDataImage final : public QWidget
{
    Q_OBJECT

public:
    struct Fixed
    {
        int width = 16;
        int height = 16;
    };
    // The available width, at most this high.
    struct MaxHeight
    {
        int height;
    };
    using Sizing = std::variant<Fixed, MaxHeight>;

    // The fallback symbol is a freedesktop icon name.
    AsyncDataImage(Sizing sizing, QString fallbackSymbol, QWidget *parent = nullptr);

    void setData(const std::optional<QByteArray> &data);
    bool hasImage() const { return !m_image.isNull(); }
    // The decoded pixel size (after bounding); invalid without an image.
    QSize decodedSize() const { return m_image.size(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // Decodes at most `bound` pixels on each side, keeping the aspect ratio.
    static QImage decode(const QByteArray &bytes, QSize bound);

signals:
    void decoded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize bound() const;

    Sizing m_sizing;
    QString m_fallbackSymbol;
    std::optional<QByteArray> m_data;
    quint64 m_generation = 0;
    QImage m_image;
};
