#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// Turns the mouse wheel by one notch with the pointer at `position` in
// `window` (away from the user for `away`), as the window system delivers
// it: to the window, which hands it to the widget under the pointer, gives
// the focus where the widget takes it by the wheel, and offers it to the
// parents while no one accepts it.
inline void turnWheelAt(QWidget &window, QPoint position, bool away)
{
    QWheelEvent event(position, window.mapToGlobal(position), QPoint(),
        QPoint(0, away ? QWheelEvent::DefaultDeltasPerStep : -QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    // Straight to notify(), as the test library sends its key events:
    // sendEvent() would mark the event as sent by the program again.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(window.windowHandle(), &event);
}

// One notch over the middle of `widget`.
inline void turnWheel(QWidget &widget, bool away)
{
    QWidget &window = *widget.window();
    turnWheelAt(window, widget.mapTo(&window, widget.rect().center()), away);
}
