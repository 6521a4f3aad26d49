#include "ui/panels/FocusHandBack.h"

#include "expansion/AccessibilityService.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

bool FocusHandBack::isFrontmost(const RunningApplication &application) const
{
    const std::optional<RunningApplication> &frontmost = workspace.frontmostApplication();
    if (!frontmost)
        return false;
    // By process where both tell it, else by window.
    const bool isActive = application.processId != 0 && frontmost->processId != 0
        ? frontmost->processId == application.processId
        : application.windowId != 0 && frontmost->windowId == application.windowId;
    if (!isActive)
        return false;
    // The window manager switches windows before the accessibility bus moves
    // the focus; until it has, keys would go to a field nobody can see, and
    // the engine types into none.
    return !accessibility.isAccessibilityEnabled()
        || accessibility.typingFocus(frontmost).kind != AccessibilityService::TypingFocus::Kind::Unreadable;
}

QCoro::Task<bool> FocusHandBack::to(RunningApplication application, const QObject *guard) const
{
    if (workspace.isTerminated(application))
        co_return false;
    // Copies: the caller's value may go while this waits.
    const FocusHandBack self = *this;
    const QPointer<const QObject> alive(guard);
    workspace.activate(application);
    const auto deadline = std::chrono::steady_clock::now() + timing.limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const bool isBack = self.isFrontmost(application);
        co_await QCoro::sleepFor(self.timing.poll);
        if (!alive)
            co_return false;
        if (isBack)
            co_return true;
    }
    co_return false;
}
