#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

class QObject;
class QWidget;

// How parts of a window come and go: each change runs as a short eased
// animation, or at once when the desktop asks for reduced motion.
namespace Transitions {

// The banner and the undo notice arriving and leaving.
constexpr std::chrono::milliseconds presence {300};
// The detail column switching to another snippet.
constexpr std::chrono::milliseconds detailSwitch {150};

// Calls `step` with the eased progress from 0 to 1 over `duration`, then
// `done`; with `reduceMotion` calls step(1) and `done` at once. The animation
// belongs to `owner` and ends with it; a new one for the same owner replaces
// the running one, whose `done` is then never called.
void run(QObject *owner, std::chrono::milliseconds duration, bool reduceMotion, std::function<void(qreal)> step,
    std::function<void()> done = {});

// Draws the widget with its children at `opacity`; at 1 the widget draws
// directly again.
void setOpacity(QWidget *widget, qreal opacity);

} // namespace Transitions
