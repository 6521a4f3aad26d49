#pragma once

#include <QAbstractButton>

class QLabel;

// The undo notice's look: the message, "Undo" in the accent colour and a
// dismiss button, on a glass backdrop with a soft shadow. Holds no state;
// it reports the user's choice. To assistive technologies the whole toast
// is one button, "<message>. Activate to undo.", whose press undoes; a
// pointer click on its backdrop does nothing.
class UndoToastView final : public QAbstractButton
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
    bool hitButton(const QPoint &) const override { return false; }

private:
    bool m_reduceTransparency;
    QLabel *m_message;
};
