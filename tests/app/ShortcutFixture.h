#pragma once

#include "app/HotkeyClock.h"
#include "app/HotkeyCollisionRegistry.h"
#include "expansion/AccessibilityService.h"
#include "model/ModifierFlags.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeHotkeyGrabber.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LoadedLibraryStores.h"
#include "testsupport/QtPrinters.h"

#include <chrono>
#include <memory>

// The shortcut monitors' surroundings: a fake desktop of global shortcuts, a
// registry of their own, the accessibility grant, real stores over an
// in-memory library, and a clock the test moves.
class ShortcutFixture : public IsolatedDataTest
{
protected:
    static constexpr quint16 keyT = 17;
    static constexpr quint16 keyS = 1;
    static constexpr quint16 keyK = 40;
    static constexpr quint64 commandShift = ModifierFlags::Command | ModifierFlags::Shift;
    static constexpr quint64 controlOption = ModifierFlags::Control | ModifierFlags::Option;
    static constexpr quint64 capsLock = 0x10000;

    void loadLibrary(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups = {})
    {
        provider.trusted = true;
        accessibility = std::make_unique<AccessibilityService>(provider);
        library = std::make_unique<LoadedLibraryStores>(snippets, groups);
        ASSERT_TRUE(library->loaded);
    }

    void TearDown() override
    {
        library.reset();
        IsolatedDataTest::TearDown();
    }

    static HotkeyCombination combination(quint16 keyCode, quint64 modifiers)
    {
        return HotkeyCombination::of(keyCode, KeyModifiers::fromInt(quint32(modifiers)));
    }

    void press(quint16 keyCode, quint64 modifiers)
    {
        grabber.press(keyCode, KeyModifiers::fromInt(quint32(modifiers)));
    }

    void advance(std::chrono::milliseconds by) { now += by; }
    HotkeyClock testClock()
    {
        return [this] { return now; };
    }

    std::chrono::steady_clock::time_point now {std::chrono::hours(1)};
    FakeHotkeyGrabber grabber;
    HotkeyCollisionRegistry registry;
    FakeAccessibilityProvider provider;
    std::unique_ptr<AccessibilityService> accessibility;
    std::unique_ptr<LoadedLibraryStores> library;
};
