#pragma once

#include <QObject>

#include <chrono>
#include <memory>

class QWidget;

// The mouse wheel changes a value only where the user is working in it: a
// combo box, spin box or slider takes the wheel while its popup is open, or
// when the wheel sequence began over it while it had the keyboard focus
// (from a click or Tab). Otherwise the wheel passes on and the page under
// the pointer scrolls, also when the scrolling page carries a focused
// picker under the pointer. Scrolling past a picker must never change, and
// save, a setting nobody looked at.
namespace WheelPolicy {

// The controls the policy covers: combo boxes, spin boxes (dates and times
// included) and sliders; not scroll bars, whose value is the scrolling.
bool isValueControl(const QWidget *widget);

// Wheel turns closer together than this, with the pointer at rest, are one
// sequence; a press of a key or button also ends it.
inline constexpr std::chrono::milliseconds sequencePause {1500};

// Applies the policy to every value control of the application, made now or
// later, for as long as the returned object lives: the wheel no longer
// gives them the focus, and one the sequence did not begin on hands the
// wheel to its parent.
[[nodiscard]] std::unique_ptr<QObject> keepWheelForFocusedControls(std::chrono::milliseconds pause = sequencePause);

} // namespace WheelPolicy
