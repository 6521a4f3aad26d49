#pragma once

#include <QByteArray>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// The line under an image preview: its pixel size (read in the background,
// left out for bytes that are no image), its byte count, and "Remove".
class ImageMetadataRow final : public QWidget
{
    Q_OBJECT

public:
    explicit ImageMetadataRow(std::function<void()> onRemove, QWidget *parent = nullptr);

    void setData(const std::optional<QByteArray> &data);
    // The texts shown, in order.
    QStringList texts() const;

signals:
    void measured();

private:
    QLabel *m_size;
    QLabel *m_bullet;
    QLabel *m_byteCount;
    std::optional<QByteArray> m_data;
    quint64 m_generation = 0;
};
