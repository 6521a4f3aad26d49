#include "app/HotkeyCollisionRegistry.h"

#include "model/ModifierFlags.h"
#include "testsupport/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Owner = HotkeyCollisionRegistry::Owner;
using GlobalSearch = HotkeyCollisionRegistry::GlobalSearch;

constexpr quint16 keyT = 17;
constexpr quint16 keyK = 40;
constexpr quint64 commandShift = ModifierFlags::Command | ModifierFlags::Shift;
constexpr quint64 controlOption = ModifierFlags::Control | ModifierFlags::Option;

const QUuid first(u"00000000-0000-0000-0000-00000000000A"_qs);
const QUuid second(u"B0000000-0000-0000-0000-000000000000"_qs);

TEST(HotkeyCollisionRegistry, AnEmptyRegistryOwnsNothing)
{
    const HotkeyCollisionRegistry registry;
    EXPECT_FALSE(registry.owner(keyT, commandShift));
}

TEST(HotkeyCollisionRegistry, OfTwoSnippetsTheIdThatSortsFirstWinsWhateverTheInputOrder)
{
    HotkeyCollisionRegistry registry;
    registry.updateSnippetOwners({{second, {keyK, controlOption}}, {first, {keyK, controlOption}}});
    EXPECT_EQ(registry.owner(keyK, controlOption), std::optional<Owner>(first));
    // The text order, not QUuid's own (which looks at the variant first).
    const QUuid lower(u"0fffffff-ffff-ffff-ffff-ffffffffffff"_qs);
    const QUuid higher(u"a0000000-0000-4000-8000-000000000000"_qs);
    registry.updateSnippetOwners({{higher, {keyK, controlOption}}, {lower, {keyK, controlOption}}});
    EXPECT_EQ(registry.owner(keyK, controlOption), std::optional<Owner>(lower));
}

TEST(HotkeyCollisionRegistry, ShortcutsWithoutCommandControlOrOptionNeverEnter)
{
    HotkeyCollisionRegistry registry;
    registry.updateSnippetOwners({{first, {keyK, ModifierFlags::Shift}}, {second, {keyK, 0}}});
    EXPECT_FALSE(registry.owner(keyK, ModifierFlags::Shift));
    EXPECT_FALSE(registry.owner(keyK, 0));
}

TEST(HotkeyCollisionRegistry, CapsLockAndOtherBitsNeverTellTwoSignaturesApart)
{
    HotkeyCollisionRegistry registry;
    registry.updateSnippetOwners({{first, {keyK, controlOption | 0x10000 | 0x800000}}});
    EXPECT_EQ(registry.owner(keyK, controlOption), std::optional<Owner>(first));
    EXPECT_FALSE(registry.owner(keyK, controlOption | ModifierFlags::Shift)) << "Shift does tell them apart";
}

TEST(HotkeyCollisionRegistry, QuickSearchOwnsItsShortcutOnlyWhileItsMonitorRuns)
{
    HotkeyCollisionRegistry registry;
    registry.updateSnippetOwners({{first, {keyT, commandShift}}});
    registry.setGlobalSignature(HotkeySignature {keyT, commandShift});
    EXPECT_EQ(registry.owner(keyT, commandShift), std::optional<Owner>(first));
    registry.setGlobalActive(true);
    EXPECT_EQ(registry.owner(keyT, commandShift), std::optional<Owner>(GlobalSearch {}));
    registry.setGlobalActive(false);
    EXPECT_EQ(registry.owner(keyT, commandShift), std::optional<Owner>(first));
}

TEST(HotkeyCollisionRegistry, RecordersAreCountedNeverBelowZeroAndAnnouncedAtTheEdges)
{
    HotkeyCollisionRegistry registry;
    QSignalSpy changes(&registry, &HotkeyCollisionRegistry::recordingChanged);
    registry.removeRecorder();
    EXPECT_EQ(registry.activeRecorders(), 0);
    registry.addRecorder();
    registry.addRecorder();
    EXPECT_EQ(registry.activeRecorders(), 2);
    registry.removeRecorder();
    registry.removeRecorder();
    registry.removeRecorder();
    EXPECT_EQ(registry.activeRecorders(), 0);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_TRUE(changes[0][0].toBool());
    EXPECT_FALSE(changes[1][0].toBool());
}

} // namespace
