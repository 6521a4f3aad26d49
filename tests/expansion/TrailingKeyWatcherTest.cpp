#include "testsupport/QtPrinters.h"

#include "expansion/AccessibilityService.h"
#include "expansion/KeyboardMonitor.h"
#include "expansion/TrailingKeyWatcher.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeKeyEventTap.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr quint64 applicationWindow = 3;
constexpr quint64 panelWindow = 7;

// The keys typed on after a fill-in abbreviation, as the display took them,
// and the moment the toolkit said the panel has the keyboard:
//   a letter  a key the display took (reported by the tap in that order)
//   >         the display moved the focus to the panel's window
//   <         the display moved the focus back to the application's window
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
        watcher = std::make_unique<TrailingKeyWatcher>(monitor.get());
    }

    FakeKeyEventTap &tap() { return *taps.lastTap; }

    FakeAccessibilityProvider provider;
    std::unique_ptr<AccessibilityService> accessibility;
    FakeKeyEventTapFactory taps;
    std::unique_ptr<KeyboardMonitor> monitor;
    std::unique_ptr<TrailingKeyWatcher> watcher;
};

TEST_P(TypedBeforePanelTest, WhatReachedTheApplicationFollowsTheExpansion)
{
    const PanelCase &c = GetParam();
    const std::optional<int> decision = watcher->start();
    ASSERT_TRUE(decision);
    for (const char report : QByteArray(c.reports)) {
        if (report == '>' || report == '<') {
            tap().queueFocus(report == '>' ? panelWindow : applicationWindow);
        } else if (report == '^') {
            tap().drain();
            watcher->notePanelWindow(*decision, panelWindow);
        } else if (report == '|') {
            tap().queueKey(VirtualKeyCode::tab);
        } else {
            tap().queueKey(0, QString(QLatin1Char(report)));
        }
    }
    EXPECT_EQ(watcher->takeTypedBefore(*decision, c.typedInPanel), QString::fromLatin1(c.reachedApplication));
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
        PanelCase {"NoMoveOfTheFocusReported", "ab^cd", 2, "ab"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
