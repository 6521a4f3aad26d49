#include "ui/library/WheelPolicy.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace WheelPolicy {

namespace {

// Qt gives a control whose focus policy includes the wheel the focus as the
// wheel turns over it, before the control sees the event; without that bit
// the focus comes only from a click or Tab.
void takeFocusOnlyByClickOrTab(QWidget *widget)
{
    if (isValueControl(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

class FocusedWheelGuard final : public QObject
{
public:
    FocusedWheelGuard()
    {
        for (QWidget *widget : QApplication::allWidgets())
            takeFocusOnlyByClickOrTab(widget);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (watched->isWidgetType())
                takeFocusOnlyByClickOrTab(static_cast<QWidget *>(watched));
            return false;
        }
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        const auto *control = static_cast<QWidget *>(watched);
        if (!isValueControl(control) || control->hasFocus())
            return false;
        // Handled but not accepted: the application then offers the wheel
        // to the control's parents, up to the scroll area that holds it.
        event->ignore();
        return true;
    }
};

} // namespace

bool isValueControl(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || (qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget));
}

std::unique_ptr<QObject> keepWheelForFocusedControls()
{
    return std::make_unique<FocusedWheelGuard>();
}

} // namespace WheelPolicy
