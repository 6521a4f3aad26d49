#pragma once

#include <QAbstractButton>

// The shortcut recorder's field: a rounded box holding the shortcut, "Not
// set", or "Press shortcut..." in the accent's colours while recording.
class HotkeyRecorderField final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HotkeyRecorderField(QWidget *parent = nullptr);

    // `shortcut` empty: none is set.
    void display(const QString &shortcut, bool recording);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_shortcut;
    bool m_recording = false;
};
