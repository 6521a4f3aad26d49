#include "testsupport/QtPrinters.h"

#include "expansion/AccessibilityService.h"
#include "expansion/KeyboardMonitor.h"
#include "expansion/TrailingKeyWatcher.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeKeyEventTap.h"
#include "platform/fake/FakePointerClickMonitor.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr quint64 applicationWindow = 3;
constexpr quint64 panelWindow = 7;
constexpr quint64 otherWindow = 9;

// The keys typed on after a fill-in abbreviation, as the display took them,
// and the moment the toolkit said the panel has the keyboard:
//   a letter  a key the display took (reported by the tap in that order)
//   >         the display moved the focus to the panel's window
//   <         the display moved the focus back to the application's window
//   }         the display moved the focus to another application's window
//   !         the user clicked outside the program
//   ^         the toolkit says the panel has the keyboard; the tap has
//             reported what the display took before
//   |         Tab, a key that types nothing
struct PanelCase
{
    const char *name;
    const char *reports;
    // The characters the panel counted.
    qsizetype typedInPanel;
    // What reached the application, to follow the expansion.
    const char *reachedApplication;
    // Whether the insertion after the panel may not trust the caret.
    bool caretMayHaveMoved = false;
};

class TypedBeforePanelTest : public ::testing::TestWithParam<PanelCase>
{
protected:
    TypedBeforePanelTest()
    {
        provider.trusted = true;
        accessibility = std::make_unique<AccessibilityService>(provider);
        monitor = std::make_unique<KeyboardMonitor>(*accessibility, taps.function());
        monitor->startMonitoring();
        watcher = std::make_unique<TrailingKeyWatcher>(monitor.get(), clicks.function());
    }

    FakeKeyEventTap &tap() { return *taps.lastTap; }

    FakeAccessibilityProvider provider;
    std::unique_ptr<AccessibilityService> accessibility;
    FakeKeyEventTapFactory taps;
    std::unique_ptr<KeyboardMonitor> monitor;
    FakePointerClickMonitorFactory clicks;
    std::unique_ptr<TrailingKeyWatcher> watcher;
};

TEST_P(TypedBeforePanelTest, WhatReachedTheApplicationFollowsTheExpansion)
{
    const PanelCase &c = GetParam();
    const std::optional<int> decision = watcher->start();
    ASSERT_TRUE(decision);
    for (const char report : QByteArray(c.reports)) {
        if (report == '>' || report == '<' || report == '}') {
            tap().queueFocus(report == '>' ? panelWindow : report == '<' ? applicationWindow : otherWindow);
        } else if (report == '!') {
            tap().drain();
            clicks.click();
        } else if (report == '^') {
            tap().drain();
            watcher->notePanelWindow(*decision, panelWindow);
        } else if (report == '|') {
            tap().queueKey(VirtualKeyCode::tab);
        } else {
            tap().queueKey(0, QString(QLatin1Char(report)));
        }
    }
    const TrailingKeyWatcher::TypedAroundPanel around = watcher->takeTypedAroundPanel(
        *decision, c.typedInPanel, [](quint64 focus) { return focus == applicationWindow; });
    EXPECT_EQ(around.reachedWindow, QString::fromLatin1(c.reachedApplication));
    EXPECT_EQ(around.caretMayHaveMoved, c.caretMayHaveMoved);
    EXPECT_FALSE(watcher->currentDecision()) << "the decision's watch has ended";
}

INSTANTIATE_TEST_SUITE_P(Table, TypedBeforePanelTest,
    ::testing::Values(
        // The toolkit speaks first: "c" came between its word and the
        // display's move, and reached the application.
        PanelCase {"TheToolkitSaysSoBeforeTheDisplayMovesTheFocus", "ab^c>de", 2, "abc"},
        PanelCase {"TheToolkitSaysSoBeforeAnyKeyReachedThePanel", "^ab>cde", 3, "ab"},
        PanelCase {"TheToolkitSaysSoAfterTheDisplayMovedTheFocus", "a>bc^d", 3, "a"},
        PanelCase {"TheToolkitSaysSoOnlyOnceEveryKeyIsTyped", "a>bcd^", 3, "a"},
        // The application took the focus back for a moment.
        PanelCase {"TheFocusComesBackToTheApplicationForAMoment", "a>b<c>d^", 2, "ac"},
        PanelCase {"ThePanelNeverHadTheKeyboard", "abc", 0, "abc"},
        PanelCase {"EveryKeyReachedThePanel", "^>abc", 3, ""},
        // Keys after the first key that types nothing are not typed on.
        PanelCase {"AKeyThatTypesNothingEndsWhatWasTypedOn", "a^>b|c", 1, "a"},
        // A tap that cannot tell the focus: the panel's own count decides.
        PanelCase {"NoMoveOfTheFocusReported", "ab^cd", 2, "ab"},
        // What the user typed in another window stays there.
        PanelCase {"KeysTypedInAnotherWindowStayThere", "a^>b}hello>c", 2, "a"},
        PanelCase {"KeysTypedInAnotherWindowAfterAClickStayThere", "a^>b!}hello!>c", 2, "a"},
        // A click that brought the user back may have put the caret anywhere.
        PanelCase {"AClickBackIntoTheWindowMayHaveMovedItsCaret", "a^>b!<hello>", 1, "ahello", true},
        // A key that did more than add text reached the window.
        PanelCase {"AKeyThatDidMoreThanAddTextInTheWindow", "a|^>b", 1, "a", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
