#pragma once

#include <QWidget>

class QLabel;

// The undo notice's look: the message, "Undo" in the accent colour and a
// dismiss button, on a glass backdrop with a soft shadow. Holds no state;
// it reports the user's choice.
class UndoToastView final : public QWidget
{
    Q_OBJECT

public:
    explicit UndoToastView(bool reduceTransparency, QWidget *parent = nullptr);

    void setMessage(const QString &message);

signals:
    void undoRequested();
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_reduceTransparency;
    QLabel *m_message;
};
