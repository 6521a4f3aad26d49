#include "ui/panels/FocusHandBack.h"

#include "base/Logging.h"
#include "expansion/AccessibilityService.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcHandBack, "FocusHandBack")

long long millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

FocusHandBack::Where FocusHandBack::whereIsTheKeyboard(const RunningApplication &application) const
{
    const std::optional<RunningApplication> &frontmost = workspace.frontmostApplication();
    if (!frontmost)
        return Where::Elsewhere;
    // By process where both tell it, else by window.
    const bool isActive = application.processId != 0 && frontmost->processId != 0
        ? frontmost->processId == application.processId
        : application.windowId != 0 && frontmost->windowId == application.windowId;
    if (!isActive)
        return Where::Elsewhere;
    // The window manager switches windows before the accessibility bus moves
    // the focus; until it has, keys would go to a field nobody can see, and
    // the engine types into none.
    const bool isFocusRead = !accessibility.isAccessibilityEnabled()
        || accessibility.typingFocus(frontmost).kind != AccessibilityService::TypingFocus::Kind::Unreadable;
    return isFocusRead ? Where::Back : Where::BackWithFocusUnread;
}

QCoro::Task<bool> FocusHandBack::to(RunningApplication application, const QObject *guard) const
{
    if (workspace.isTerminated(application)) {
        qCInfo(lcHandBack).noquote() << application.name << "has quit: the pick goes nowhere by keys";
        co_return false;
    }
    // Copies: the caller's value may go while this waits.
    const FocusHandBack self = *this;
    const QPointer<const QObject> alive(guard);
    workspace.activate(application);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + timing.limit;
    // A look after every wait, the one that ends past the deadline too: a
    // main thread stalled beyond the limit on a loaded machine still sees a
    // window that came back meanwhile.
    Where where = self.whereIsTheKeyboard(application);
    while (where != Where::Back && std::chrono::steady_clock::now() < deadline) {
        co_await QCoro::sleepFor(self.timing.poll);
        if (!alive)
            co_return false;
        where = self.whereIsTheKeyboard(application);
    }
    if (where == Where::Back) {
        // The application hears of its activation after the window manager
        // has told us: a poll's pause before its keys.
        co_await QCoro::sleepFor(self.timing.poll);
        if (!alive)
            co_return false;
        qCDebug(lcHandBack).noquote() << application.name << "is active again after" << millisecondsSince(start)
                                      << "ms";
        co_return true;
    }
    qCInfo(lcHandBack).noquote() << application.name << "is not active again after" << millisecondsSince(start) << "ms:"
                                 << (where == Where::BackWithFocusUnread
                                            ? "its window is, but its focused field cannot be read"
                                            : "another window has the keyboard")
                                 << "- the pick is copied instead";
    co_return false;
}
