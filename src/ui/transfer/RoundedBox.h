#pragma once

#include <QColor>
#include <QWidget>

// A plain container drawn as a filled rounded rectangle: the formats box
// and the content boxes of the duplicate step.
class RoundedBox final : public QWidget
{
    Q_OBJECT

public:
    RoundedBox(const QColor &fill, qreal cornerRadius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    qreal m_cornerRadius;
};
