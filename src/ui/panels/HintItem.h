#pragma once

#include <QString>
#include <QWidget>

// A key hint in a panel's footer: the keys in a small tinted box, then what
// they do ("Enter Insert"), with the keys named as Linux desktops name them. Painted as one piece with no text of its own for
// assistive technologies, which reach the same actions through the panel's
// controls.
class HintItem final : public QWidget
{
    Q_OBJECT

public:
    HintItem(const QString &keys, const QString &action, QWidget *parent = nullptr);

    QString keys() const { return m_keys; }
    QString action() const { return m_action; }
    // The action can follow state, such as "Insert" turning into "Copy".
    void setAction(const QString &action);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QRect keysBox() const;

    QString m_keys;
    QString m_action;
};
