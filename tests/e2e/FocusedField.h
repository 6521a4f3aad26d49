#pragma once

#include "platform/AccessibilityProvider.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TypingTarget.h"

#include <gtest/gtest.h>

// Focuses a field of the typing target and waits until the accessibility
// layer reports it. The target connects to the accessibility bus in the
// background after it starts, so a first focus change may go unreported:
// the focus then moves to the window and back.
inline std::optional<AccessibleElement> focusField(
    const AccessibilityProvider &provider, TypingTarget &target, const QString &field, bool isPassword)
{
    const std::optional<AccessibleElement> before = provider.focusedElement();
    const QString role = isPassword ? QStringLiteral("password text") : QStringLiteral("text");
    const auto seen = [&] {
        const std::optional<AccessibleElement> &now = provider.focusedElement();
        return now && now != before && now->role() == role && now->isPasswordRole() == isPassword;
    };
    for (int attempt = 0; attempt < 5 && !seen(); ++attempt) {
        if (attempt > 0) {
            EXPECT_TRUE(target.focus(QStringLiteral("window")));
        }
        EXPECT_TRUE(target.focus(field));
        waitUntil(seen, std::chrono::milliseconds(2000));
    }
    EXPECT_TRUE(seen()) << "no focus event for " << field.toStdString();
    return provider.focusedElement();
}
