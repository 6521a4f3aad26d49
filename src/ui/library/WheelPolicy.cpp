#include "ui/library/WheelPolicy.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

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

QWidget *valueControlAt(const QWindow &window, QPointF position)
{
    for (QWidget *topLevel : QApplication::topLevelWidgets()) {
        if (topLevel->windowHandle() != &window)
            continue;
        QWidget *under = topLevel->childAt(position.toPoint());
        for (QWidget *widget = under; widget; widget = widget->parentWidget()) {
            if (isValueControl(widget))
                return widget;
        }
        return nullptr;
    }
    return nullptr;
}

class FocusedWheelGuard final : public QObject
{
public:
    explicit FocusedWheelGuard(std::chrono::milliseconds pause)
        : m_pause(pause)
    {
        for (QWidget *widget : QApplication::allWidgets())
            takeFocusOnlyByClickOrTab(widget);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (watched->isWidgetType())
                takeFocusOnlyByClickOrTab(static_cast<QWidget *>(watched));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            m_sinceLastTurn.invalidate();
            return false;
        case QEvent::Wheel:
            break;
        default:
            return false;
        }
        // The window sees each turn once, before the widget under the
        // pointer and then its parents are offered it.
        if (watched->isWindowType()) {
            noteTurn(*static_cast<QWindow *>(watched), *static_cast<QWheelEvent *>(event));
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        const auto *control = static_cast<QWidget *>(watched);
        if (!isValueControl(control) || (control == m_sequenceControl && control->hasFocus()))
            return false;
        // Handled but not accepted: the application then offers the wheel
        // to the control's parents, up to the scroll area that holds it.
        event->ignore();
        return true;
    }

private:
    // A turn after a pause, or with the pointer moved, begins a sequence;
    // the rest of it goes where the first turn went, whatever the scrolling
    // page brings under the pointer.
    void noteTurn(const QWindow &window, const QWheelEvent &wheel)
    {
        const bool moved
            = (wheel.globalPosition() - m_lastPosition).manhattanLength() > QApplication::startDragDistance();
        if (!m_sinceLastTurn.isValid() || std::chrono::milliseconds(m_sinceLastTurn.elapsed()) > m_pause || moved) {
            QWidget *control = valueControlAt(window, wheel.position());
            m_sequenceControl = control && control->hasFocus() ? control : nullptr;
        }
        m_lastPosition = wheel.globalPosition();
        m_sinceLastTurn.start();
    }

    const std::chrono::milliseconds m_pause;
    QElapsedTimer m_sinceLastTurn;
    QPointF m_lastPosition;
    QPointer<QWidget> m_sequenceControl;
};

} // namespace

bool isValueControl(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || (qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget));
}

std::unique_ptr<QObject> keepWheelForFocusedControls(std::chrono::milliseconds pause)
{
    return std::make_unique<FocusedWheelGuard>(pause);
}

} // namespace WheelPolicy
