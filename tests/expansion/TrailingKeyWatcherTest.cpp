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
    // The keys the panel received, by its own account ('|': Tab).
    const char *panelKeys;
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
    QStringList panelKeys;
    for (const char key : QByteArray(c.panelKeys))
        panelKeys.append(key == '|' ? QString() : QString(QLatin1Char(key)));
    const TrailingKeyWatcher::TypedAroundPanel around
        = watcher->takeTypedAroundPanel(*decision, panelKeys, [](quint64 focus) { return focus == applicationWindow; });
    EXPECT_EQ(around.reachedWindow, QString::fromLatin1(c.reachedApplication));
    EXPECT_EQ(around.caretMayHaveMoved, c.caretMayHaveMoved);
    EXPECT_FALSE(watcher->currentDecision()) << "the decision's watch has ended";
}

INSTANTIATE_TEST_SUITE_P(Table, TypedBeforePanelTest,
    ::testing::Values(
        // The toolkit speaks first: "c" came between its word and the
        // display's move, and reached the application.
        PanelCase {"TheToolkitSaysSoBeforeTheDisplayMovesTheFocus", "ab^c>de", "de", "abc"},
        PanelCase {"TheToolkitSaysSoBeforeAnyKeyReachedThePanel", "^ab>cde", "cde", "ab"},
        PanelCase {"TheToolkitSaysSoAfterTheDisplayMovedTheFocus", "a>bc^d", "bcd", "a"},
        PanelCase {"TheToolkitSaysSoOnlyOnceEveryKeyIsTyped", "a>bcd^", "bcd", "a"},
        // The application took the focus back for a moment.
        PanelCase {"TheFocusComesBackToTheApplicationForAMoment", "a>b<c>d^", "bd", "ac"},
        PanelCase {"ThePanelNeverHadTheKeyboard", "abc", "", "abc"},
        PanelCase {"EveryKeyReachedThePanel", "^>abc", "abc", ""},
        // Keys after the first key that types nothing are not typed on.
        PanelCase {"AKeyThatTypesNothingEndsWhatWasTypedOn", "a^>b|c", "b|c", "a"},
        // A tap that cannot tell the focus: the panel's own count decides.
        PanelCase {"NoMoveOfTheFocusReported", "ab^cd", "cd", "ab"},
        // What the user typed in another window stays there.
        PanelCase {"KeysTypedInAnotherWindowStayThere", "a^>b}hello>c", "bc", "a"},
        PanelCase {"KeysTypedInAnotherWindowAfterAClickStayThere", "a^>b!}hello!>c", "bc", "a"},
        // A click that brought the user back may have put the caret anywhere.
        PanelCase {"AClickBackIntoTheWindowMayHaveMovedItsCaret", "a^>b!<hello>", "b", "ahello", true},
        // A key that did more than add text reached the window.
        PanelCase {"AKeyThatDidMoreThanAddTextInTheWindow", "a|^>b", "b", "a", true},
        // The panel has yet to handle the last keys sent to it.
        PanelCase {"ThePanelStillToHandleItsLastKeys", "a^>bcd", "bc", "a"},
        // A window whose taking of the focus went unrecorded (GTK 3's) took
        // keys the panel never received: maybe the one typed in.
        PanelCase {"AChordInAWindowThatTookTheFocusUnseen", "a^>b!|>c", "bc", "a", true},
        PanelCase {"TextInAWindowThatTookTheFocusUnseen", "a^>bhello>c", "bc", "a", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
