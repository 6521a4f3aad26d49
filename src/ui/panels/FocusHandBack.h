#pragma once

#include "platform/Workspace.h"

#include <QCoro/QCoroTask>

#include <chrono>

class AccessibilityService;

// Gives the keyboard back to the application a panel opened over, before a
// chosen snippet is typed there: asks for it to be active again and waits
// until the window manager reports it so and the accessibility bus has
// followed (polling every 20 ms, at most 1.5 s from the panel's close: a
// busy desktop takes longer than a quiet one, and the caller copies the
// snippet when even that is not enough).
struct FocusHandBack
{
    struct Timing
    {
        std::chrono::milliseconds poll {20};
        std::chrono::milliseconds limit {1500};
    };

    Workspace &workspace;
    const AccessibilityService &accessibility;
    Timing timing {};

    // Whether `application` was frontmost again in time; false at once when
    // it has gone. `guard` ends the wait early (false) when it is destroyed.
    QCoro::Task<bool> to(RunningApplication application, const QObject *guard) const;

private:
    enum class Where { Back, BackWithFocusUnread, Elsewhere };
    Where whereIsTheKeyboard(const RunningApplication &application) const;
};
