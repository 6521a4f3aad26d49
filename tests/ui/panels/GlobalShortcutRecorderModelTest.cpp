#include "PreferencesModelFixture.h"

#include "model/ModifierFlags.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "ui/library/GlobalShortcutGrab.h"
#include "ui/panels/GlobalShortcutRecorderModel.h"

#include <gtest/gtest.h>

namespace {

constexpr quint16 keyK = 40;
constexpr quint16 keyY = 16;
constexpr quint16 keyT = 17;
constexpr quint16 keyDelete = 51;

const QString twoModifiers = QStringLiteral("Use at least two modifier keys, like Super+Shift+K or Ctrl+Alt+Space, so "
                                            "it doesn't replace an app's own shortcut.");

class GlobalShortcutRecorderModelTest : public PreferencesModelFixture
{
protected:
    void SetUp() override
    {
        PreferencesModelFixture::SetUp();
        model = std::make_unique<GlobalShortcutRecorderModel>(
            GlobalShortcutRecorderModel::Collaborators {settings(), snippets(), recording, usLayout()});
    }

    void TearDown() override
    {
        model.reset();
        PreferencesModelFixture::TearDown();
    }

    KeyboardShortcut stored() { return settings().settings().globalSearchShortcut; }

    RecordingStandIn recording;
    std::unique_ptr<GlobalShortcutRecorderModel> model;
};

struct PressCase
{
    const char *name;
    quint16 keyCode;
    KeyModifiers modifiers;
    // None: the shortcut stays the default.
    std::optional<KeyboardShortcut> stored;
    std::optional<QString> rejection;
};

class RecorderPressTest : public GlobalShortcutRecorderModelTest, public ::testing::WithParamInterface<PressCase>
{ };

// One press always ends the recording, accepted, refused or cancelled, and
// is never passed on.
TEST_P(RecorderPressTest, OnePressEndsTheRecording)
{
    model->startRecording(nullptr);
    ASSERT_TRUE(model->isRecording());
    EXPECT_FALSE(recording.press(GetParam().keyCode, GetParam().modifiers));
    EXPECT_FALSE(model->isRecording());
    EXPECT_FALSE(recording.isActive());
    EXPECT_EQ(stored(), GetParam().stored.value_or(KeyboardShortcut {}));
    EXPECT_EQ(model->rejection(), GetParam().rejection);
}

INSTANTIATE_TEST_SUITE_P(Presses, RecorderPressTest,
    ::testing::Values(
        PressCase {"SuperAltY", keyY, KeyModifier::Command | KeyModifier::Option,
            KeyboardShortcut {QStringLiteral("y"), ModifierFlags::Command | ModifierFlags::Option}, std::nullopt},
        PressCase {"CapsLockIsNotKept", keyY, KeyModifier::CapsLock | KeyModifier::Control | KeyModifier::Shift,
            KeyboardShortcut {QStringLiteral("y"), ModifierFlags::Control | ModifierFlags::Shift}, std::nullopt},
        PressCase {"EscapeAloneCancelsSilently", VirtualKeyCode::escape, {}, std::nullopt, std::nullopt},
        PressCase {"SuperEscapeIsValidated", VirtualKeyCode::escape, KeyModifier::Command, std::nullopt, twoModifiers},
        PressCase {"Delete", keyDelete, KeyModifier::Command | KeyModifier::Shift, std::nullopt,
            QStringLiteral("Verbatix can't use that key. Try a letter, number or function key.")},
        PressCase {"AltShiftK", keyK, KeyModifier::Option | KeyModifier::Shift, std::nullopt,
            QStringLiteral("Include Super or Ctrl. Alt and Shift alone change the characters you type.")},
        PressCase {"SuperK", keyK, KeyModifier::Command, std::nullopt, twoModifiers},
        PressCase {"ReservedByTheDesktop", keyT, KeyModifier::Control | KeyModifier::Option, std::nullopt,
            QStringLiteral("Ctrl+Alt+T is used by the desktop for opening a terminal.")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GlobalShortcutRecorderModelTest, ModifiersAloneKeepRecordingAndARefusalStaysUntilTheNextRecording)
{
    model->startRecording(nullptr);
    EXPECT_EQ(model->buttonText(), QStringLiteral("Type shortcut\u2026"));
    recording.press(0xFFFF, KeyModifier::Shift, true);
    recording.press(0xFFFF, KeyModifier::Shift | KeyModifier::Command, true);
    EXPECT_TRUE(model->isRecording());

    recording.press(keyK, KeyModifier::Command);
    EXPECT_EQ(model->warning(), twoModifiers);
    EXPECT_EQ(model->buttonText(), QStringLiteral("Super+Shift+T"));
    model->startRecording(nullptr);
    EXPECT_EQ(model->warning(), std::nullopt);
}

// The shell's grab as the recorder sees it, told by the test.
class GrabStandIn final : public GlobalShortcutGrab
{
public:
    std::optional<QString> grabRefusal() const override { return std::nullopt; }
};

// A combination another program holds never reaches the recorder: the
// shell tells, the recording ends with that reason at once and the stored
// shortcut stays; the next recording takes the combination once it is free.
TEST_F(GlobalShortcutRecorderModelTest, ACombinationAnotherProgramHoldsIsRefusedAtOnce)
{
    GrabStandIn grab;
    model = std::make_unique<GlobalShortcutRecorderModel>(
        GlobalShortcutRecorderModel::Collaborators {settings(), snippets(), recording, usLayout(), &grab});
    const QString taken = QStringLiteral("Super+Shift+Y is used by another program.");
    emit grab.combinationTakenElsewhere(taken);
    EXPECT_EQ(model->warning(), std::nullopt) << "told while not recording: not ours";

    model->startRecording(nullptr);
    emit grab.combinationTakenElsewhere(taken);
    EXPECT_FALSE(model->isRecording());
    EXPECT_FALSE(recording.isActive());
    EXPECT_EQ(model->warning(), taken);
    EXPECT_EQ(stored(), KeyboardShortcut {});
    EXPECT_EQ(model->buttonText(), QStringLiteral("Super+Shift+T"));

    model->startRecording(nullptr);
    EXPECT_EQ(model->warning(), std::nullopt);
    recording.press(keyY, KeyModifier::Command | KeyModifier::Shift);
    EXPECT_EQ(stored(), (KeyboardShortcut {QStringLiteral("y"), ModifierFlags::Command | ModifierFlags::Shift}));
    EXPECT_EQ(model->warning(), std::nullopt);
}

TEST_F(GlobalShortcutRecorderModelTest, ResetStoresTheDefaultEndsTheRecordingAndClearsTheRefusal)
{
    AppSettings changed = settings().settings();
    changed.globalSearchShortcut = {QStringLiteral("y"), ModifierFlags::Command | ModifierFlags::Option};
    changed.showInMenuBar = false;
    changed.showInDock = true;
    settings().setSettings(changed);
    EXPECT_TRUE(model->isResetShown());
    EXPECT_EQ(model->resetToolTip(), QStringLiteral("Go back to Super+Shift+T"));
    model->startRecording(nullptr);
    recording.press(keyK, KeyModifier::Command);
    model->startRecording(nullptr);

    model->resetToDefault();
    EXPECT_EQ(stored(), KeyboardShortcut {});
    EXPECT_FALSE(model->isRecording());
    EXPECT_FALSE(recording.isActive());
    EXPECT_EQ(model->rejection(), std::nullopt);
    EXPECT_FALSE(model->isResetShown());
    EXPECT_FALSE(settings().settings().showInMenuBar) << "a reachable record is left as it is";
}

TEST_F(GlobalShortcutRecorderModelTest, ASnippetWithTheSameShortcutWarnsUnlessItIsDeleted)
{
    Snippet disabled = SnippetFixtures::snippet(QStringLiteral(";a"));
    disabled.label.clear();
    disabled.isEnabled = false;
    disabled.hotkey = SnippetHotkey {keyT, ModifierFlags::Command | ModifierFlags::Shift};
    Snippet deleted = SnippetFixtures::snippet(QStringLiteral(";b"));
    deleted.hotkey = disabled.hotkey;
    snippets().addSnippet(deleted);
    snippets().moveToRecentlyDeleted(deleted.id);
    EXPECT_EQ(model->warning(), std::nullopt);

    snippets().addSnippet(disabled);
    EXPECT_EQ(model->warning(), QStringLiteral("The snippet '' uses this shortcut too. Quick Search takes priority."));
}

TEST_F(GlobalShortcutRecorderModelTest, TheButtonSaysTheShortcutTheLinuxWay)
{
    EXPECT_EQ(model->buttonText(), QStringLiteral("Super+Shift+T"));
    EXPECT_EQ(model->accessibleValue(), QStringLiteral("Super Shift T"));
    model->toggleRecording(nullptr);
    EXPECT_EQ(model->accessibleValue(), QStringLiteral("Recording, press a key combination"));
    EXPECT_EQ(model->accessibleHint(), QStringLiteral("Press Escape to cancel"));
    model->toggleRecording(nullptr);
    EXPECT_FALSE(recording.isActive());
    EXPECT_EQ(model->toolTip(), QStringLiteral("Click to change"));
}

} // namespace
