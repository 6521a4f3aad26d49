#pragma once

#include "platform/fake/FakeKeyboardLayout.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LoadedLibraryStores.h"
#include "ui/library/ShortcutRecording.h"

#include <memory>

// A recording that only remembers whether it runs and hands key presses to
// its handler when the test presses them.
class RecordingStandIn final : public ShortcutRecording
{
public:
    void setOnEnd(std::function<void()> onEnd) override { m_onEnd = std::move(onEnd); }
    void start(QWidget *, Handler handler) override
    {
        if (m_handler)
            return;
        m_handler = std::move(handler);
    }
    void end() override
    {
        if (!m_handler)
            return;
        m_handler = nullptr;
        if (m_onEnd)
            m_onEnd();
    }
    bool isActive() const override { return bool(m_handler); }

    // Whether the handler passed the press on.
    bool press(quint16 keyCode, KeyModifiers modifiers, bool isModifierKey = false)
    {
        KeyEvent event;
        event.keyCode = keyCode;
        event.modifiers = modifiers;
        event.isModifierKey = isModifierKey;
        const Handler handler = m_handler;
        return handler && handler(event).has_value();
    }

private:
    Handler m_handler;
    std::function<void()> m_onEnd;
};

// Real settings and snippet stores over an isolated data folder, loaded.
class PreferencesModelFixture : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        library = std::make_unique<LoadedLibraryStores>(QList<Snippet> {});
        ASSERT_TRUE(library->loaded);
        ASSERT_TRUE(waitUntil([this] { return settings().isHydrated(); }));
    }

    void TearDown() override
    {
        library.reset();
        IsolatedDataTest::TearDown();
    }

    SettingsStore &settings() { return *library->settings; }
    SnippetStore &snippets() { return *library->store; }
    CharacterForKeyCode usLayout()
    {
        return [layout = layout](quint16 keyCode) { return layout->character(keyCode); };
    }

    std::shared_ptr<FakeKeyboardLayout> layout = std::make_shared<FakeKeyboardLayout>();
    std::unique_ptr<LoadedLibraryStores> library;
};
