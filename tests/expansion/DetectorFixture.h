#pragma once

#include "DetectorStack.h"

#include "expansion/AccessibilityService.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeWorkspace.h"
#include "testsupport/IsolatedDataTest.h"

#include <memory>

// A detector stack with a scripted accessibility layer and workspace. The
// frontmost application is the editor, process 100, on the accessibility
// bus, its text field focused. The ambiguity delay lasts 20 ms.
class DetectorFixture : public IsolatedDataTest
{
protected:
    static constexpr qint64 editorProcess = 100;
    static inline const QString editorBundleId = QStringLiteral("org.example.Editor");

    void createDetector(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups = {})
    {
        provider.trusted = true;
        provider.setRegisteredProcesses({editorProcess});
        provider.focus(FakeAccessibilityProvider::textField(1, editorProcess));
        workspace.activate(RunningApplication {editorBundleId, QStringLiteral("Editor"), editorProcess});
        accessibility = std::make_unique<AccessibilityService>(
            provider, AccessibilityService::defaultPollInterval, fieldSearchGrace);
        stack = std::make_unique<DetectorStack>(*accessibility, workspace, snippets, groups, ambiguityDelay);
        ASSERT_TRUE(stack->loaded);
        detector = stack->detector.get();
        settings = stack->settings.get();
        store = stack->store.get();
        detector->updateCurrentApp(editorBundleId);
    }

    void TearDown() override
    {
        stack.reset();
        IsolatedDataTest::TearDown();
    }

    void changeSettings(void (*edit)(AppSettings &)) { stack->changeSettings(edit); }
    const QStringList &lines() const { return stack->lines; }

    // Types keys the way the keyboard monitor reports them: a space as the
    // space key, "⌫" Backspace, "⏎" Return, "⎋" a reset (Escape, or any
    // Control chord such as Ctrl+V), "⌛" waits until an ambiguity delay has ended;
    // every other character is typed text.
    void type(const QString &keys)
    {
        using SpecialKey = KeyboardMonitor::SpecialKey;
        for (const QChar key : keys) {
            switch (key.unicode()) {
            case u' ':
                detector->handleSpecialKey(SpecialKey::space);
                break;
            case u'\u232B':
                detector->handleSpecialKey(SpecialKey::backspace);
                break;
            case u'\u23CE':
                detector->handleSpecialKey(SpecialKey::returnKey);
                break;
            case u'\u238B':
                detector->handleSpecialKey(SpecialKey::escape);
                break;
            case u'\u231B':
                EXPECT_TRUE(waitUntil([this] { return !detector->hasPendingExpansion(); }));
                break;
            default:
                detector->handleTypedText(QString(key));
            }
        }
    }

    static constexpr std::chrono::milliseconds ambiguityDelay {20};
    // How long a window that came forward counts as still publishing its field.
    std::chrono::milliseconds fieldSearchGrace = AccessibilityService::defaultFieldSearchGrace;

    FakeAccessibilityProvider provider;
    FakeWorkspace workspace;
    std::unique_ptr<AccessibilityService> accessibility;
    std::unique_ptr<DetectorStack> stack;
    AbbreviationDetector *detector = nullptr;
    SettingsStore *settings = nullptr;
    SnippetStore *store = nullptr;
};
