#pragma once

#include <QObject>

#include <memory>

class QWidget;

// The mouse wheel changes a value only where the user chose to edit it: a
// combo box, spin box or slider takes the wheel while it has the keyboard
// focus (from a click or Tab), and otherwise passes it on, so that the page
// under the pointer scrolls. Scrolling past a picker must never change, and
// save, a setting nobody looked at.
namespace WheelPolicy {

// The controls the policy covers: combo boxes, spin boxes (dates and times
// included) and sliders; not scroll bars, whose value is the scrolling.
bool isValueControl(const QWidget *widget);

// Applies the policy to every value control of the application, made now or
// later, for as long as the returned object lives: the wheel no longer
// gives them the focus, and an unfocused one hands the wheel to its parent.
[[nodiscard]] std::unique_ptr<QObject> keepWheelForFocusedControls();

} // namespace WheelPolicy
