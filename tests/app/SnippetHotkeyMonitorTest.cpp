#include "ShortcutFixture.h"

#include "app/HotkeyMonitor.h"
#include "app/SnippetHotkeyMonitor.h"
#include "base/NotificationBus.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/LogCapture.h"
#include "testsupport/SnippetFixtures.h"

#include <QCoreApplication>

namespace {

using namespace std::chrono_literals;

class SnippetHotkeyMonitorTest : public ShortcutFixture
{
protected:
    static Snippet withHotkey(const QString &abbreviation, quint16 keyCode, quint64 modifiers)
    {
        Snippet snippet = SnippetFixtures::snippet(abbreviation);
        snippet.hotkey = SnippetHotkey {keyCode, modifiers};
        return snippet;
    }

    void start(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups = {})
    {
        loadLibrary(snippets, groups);
        monitor = std::make_unique<SnippetHotkeyMonitor>(SnippetHotkeyMonitor::Collaborators {
            grabber, registry, *library->store, *accessibility, NotificationBus::shared(), testClock()});
        monitor->setHandler([this](const Snippet &snippet) { handed << snippet.abbreviation; });
        monitor->startMonitoring();
    }

    void TearDown() override
    {
        monitor.reset();
        ShortcutFixture::TearDown();
    }

    void pressAndSettle(quint16 keyCode, quint64 modifiers)
    {
        press(keyCode, modifiers);
        QCoreApplication::processEvents();
    }

    QStringList registered() const
    {
        QStringList abbreviations;
        for (const Snippet &snippet : library->store->snippets()) {
            if (monitor->registeredHotkeys().contains(snippet.id))
                abbreviations << snippet.abbreviation;
        }
        return abbreviations;
    }

    std::unique_ptr<SnippetHotkeyMonitor> monitor;
    QStringList handed;
};

TEST_F(SnippetHotkeyMonitorTest, APressHandsTheSnippetOverOnceAlsoWithCapsLock)
{
    start({withHotkey(u";sig"_qs, keyS, controlOption)});
    pressAndSettle(keyS, controlOption);
    advance(300ms);
    pressAndSettle(keyS, controlOption | capsLock);
    EXPECT_EQ(handed, QStringList({u";sig"_qs, u";sig"_qs}));
}

TEST_F(SnippetHotkeyMonitorTest, PressesWithinTwoTenthsAcrossAllSnippetsFireOnce)
{
    start({withHotkey(u";a"_qs, keyS, controlOption), withHotkey(u";b"_qs, keyK, controlOption)});
    pressAndSettle(keyS, controlOption);
    advance(100ms);
    pressAndSettle(keyK, controlOption);
    EXPECT_EQ(handed, QStringList({u";a"_qs}));
}

TEST_F(SnippetHotkeyMonitorTest, OnlySnippetsThatMayExpandAreRegistered)
{
    SnippetGroup parent = SnippetFixtures::group(u"Off"_qs);
    parent.isEnabled = false;
    const SnippetGroup child = SnippetFixtures::group(u"Child"_qs, parent.id);
    Snippet disabled = withHotkey(u";disabled"_qs, 2, controlOption);
    disabled.isEnabled = false;
    Snippet deleted = withHotkey(u";deleted"_qs, 3, controlOption);
    deleted.deletedAt = SnippetFixtures::fixedTime();
    Snippet underDisabledParent = withHotkey(u";nested"_qs, 4, controlOption);
    underDisabledParent.groupId = child.id;
    start({withHotkey(u";ok"_qs, keyS, controlOption), disabled, deleted, underDisabledParent,
              withHotkey(u";shift"_qs, 5, ModifierFlags::Shift)},
        {parent, child});
    EXPECT_EQ(registered(), QStringList({u";ok"_qs}));
    EXPECT_EQ(grabber.grabbed(), QSet<HotkeyCombination>({combination(keyS, controlOption)}))
        << "a key that would insert nothing is not taken from the other applications";
}

TEST_F(SnippetHotkeyMonitorTest, OfTwoSnippetsWithOneCombinationTheIdSortingFirstFires)
{
    Snippet later = withHotkey(u";later"_qs, keyK, controlOption);
    later.id = QUuid(u"B0000000-0000-0000-0000-000000000000"_qs);
    Snippet earlier = withHotkey(u";earlier"_qs, keyK, controlOption);
    earlier.id = QUuid(u"0A000000-0000-0000-0000-000000000000"_qs);
    start({later, earlier});
    EXPECT_EQ(grabber.claimCount(combination(keyK, controlOption)), 1);
    pressAndSettle(keyK, controlOption);
    EXPECT_EQ(handed, QStringList({u";earlier"_qs}));
}

TEST_F(SnippetHotkeyMonitorTest, QuickSearchWinsASharedCombinationWhileItsMonitorRuns)
{
    start({withHotkey(u";t"_qs, keyT, commandShift)});
    HotkeyMonitor quickSearch(
        HotkeyMonitor::Collaborators {grabber, registry, *library->settings, *accessibility, testClock()});
    int opened = 0;
    quickSearch.setHandler([&opened] { ++opened; });
    quickSearch.startMonitoring();
    EXPECT_EQ(grabber.claimCount(combination(keyT, commandShift)), 2) << "claimed by both, grabbed once";
    EXPECT_EQ(grabber.grabCount, 1);
    pressAndSettle(keyT, commandShift);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(handed.isEmpty());
    quickSearch.stopMonitoring();
    EXPECT_EQ(grabber.grabbed(), QSet<HotkeyCombination>({combination(keyT, commandShift)}))
        << "the snippet keeps its claim";
    advance(1s);
    pressAndSettle(keyT, commandShift);
    EXPECT_EQ(handed, QStringList({u";t"_qs}));
}

TEST_F(SnippetHotkeyMonitorTest, ALibraryChangeReGrabsOnlyWhatChanged)
{
    Snippet moved = withHotkey(u";moved"_qs, keyK, controlOption);
    start({withHotkey(u";kept"_qs, keyS, controlOption), moved});
    const int grabsBefore = grabber.grabCount;
    moved.hotkey = SnippetHotkey {keyT, controlOption};
    library->store->updateSnippet(moved, false, false);
    ASSERT_TRUE(waitUntil([&] { return grabber.grabbed().contains(combination(keyT, controlOption)); }));
    EXPECT_EQ(grabber.grabbed(),
        QSet<HotkeyCombination>({combination(keyS, controlOption), combination(keyT, controlOption)}));
    EXPECT_EQ(grabber.grabCount, grabsBefore + 1);
    pressAndSettle(keyT, controlOption);
    EXPECT_EQ(handed, QStringList({u";moved"_qs}));
}

TEST_F(SnippetHotkeyMonitorTest, ARefusedCombinationIsLoggedWithItsAbbreviationAndTheRestWork)
{
    grabber.heldElsewhere.insert(combination(keyK, controlOption));
    const LogCapture log;
    start({withHotkey(u";taken"_qs, keyK, controlOption), withHotkey(u";free"_qs, keyS, controlOption)});
    EXPECT_TRUE(monitor->isMonitoring());
    EXPECT_EQ(log.messages(u"SnippetHotkeyMonitor"_qs),
        QStringList(
            {u"The shortcut of the snippet \";taken\" cannot be used: Ctrl+Alt+K is used by another program."_qs}));
    pressAndSettle(keyS, controlOption);
    EXPECT_EQ(handed, QStringList({u";free"_qs}));
}

TEST_F(SnippetHotkeyMonitorTest, ARecorderTakesEveryGrabAwayUntilItEnds)
{
    start({withHotkey(u";sig"_qs, keyS, controlOption)});
    registry.addRecorder();
    EXPECT_TRUE(grabber.grabbed().isEmpty());
    EXPECT_FALSE(monitor->matchingSnippetId(keyS, controlOption));
    registry.removeRecorder();
    EXPECT_EQ(grabber.grabbed(), QSet<HotkeyCombination>({combination(keyS, controlOption)}));
}

TEST_F(SnippetHotkeyMonitorTest, AStoppedMonitorRebuildsOnlyAtItsNextStart)
{
    Snippet changed = withHotkey(u";sig"_qs, keyS, controlOption);
    start({changed});
    monitor->stopMonitoring();
    EXPECT_TRUE(grabber.grabbed().isEmpty());
    changed.hotkey = SnippetHotkey {keyK, controlOption};
    library->store->updateSnippet(changed, false, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor->registeredHotkeys().value(changed.id), (SnippetHotkey {keyS, controlOption}));
    monitor->startMonitoring();
    EXPECT_EQ(grabber.grabbed(), QSet<HotkeyCombination>({combination(keyK, controlOption)}));
}

} // namespace
