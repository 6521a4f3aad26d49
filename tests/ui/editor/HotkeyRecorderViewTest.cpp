#include "ui/editor/HotkeyRecorderView.h"
#include "app/HotkeyCollisionRegistry.h"
#include "app/ShortcutRecordingSession.h"
#include "platform/KeyEvent.h"
#include "platform/fake/FakeKeyboardLayout.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LoadedLibraryStores.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "ui/editor/SectionScreenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// X11 key code 45 is the K key, virtual key code 40.
constexpr quint32 nativeK = 45;
constexpr quint16 keyK = 40;
constexpr quint32 nativeEscape = 9;
const SnippetHotkey superAltK {keyK, 0x100000 | 0x80000};

class HotkeyRecorderViewTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        Snippet holder = SnippetFixtures::snippet(u";holder"_qs);
        holder.label = u"Holder"_qs;
        holder.hotkey = superAltK;
        library = std::make_unique<LoadedLibraryStores>(QList<Snippet> {edited, holder});
        ASSERT_TRUE(library->loaded);
        layout->setVirtualKeyCode(nativeK, keyK);
        layout->setVirtualKeyCode(nativeEscape, VirtualKeyCode::escape);
        const auto makeRecording = [this] { return std::make_unique<ShortcutRecordingSession>(registry, layout); };
        recorder = new HotkeyRecorderView({*library->store, makeRecording}, edited.id, &window);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(field);
        column->addWidget(recorder);
        QObject::connect(recorder, &HotkeyRecorderView::hotkeyEdited,
            [this](const std::optional<SnippetHotkey> &hotkey) { edits.append(hotkey); });
        window.resize(360, 110);
        window.show();
    }

    void TearDown() override
    {
        delete recorder;
        library.reset();
        IsolatedDataTest::TearDown();
    }

    // A press as the xcb platform delivers it: offered as a shortcut first.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 native, const QString &text = {})
    {
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, native, 0, 0, text);
        QApplication::sendEvent(field, &override);
        QKeyEvent keyPress(QEvent::KeyPress, key, modifiers, native, 0, 0, text);
        QApplication::sendEvent(field, &keyPress);
    }

    template <typename Widget> Widget *child(const char *name) const
    {
        return recorder->findChild<Widget *>(QString::fromLatin1(name));
    }

    Snippet edited = SnippetFixtures::snippet(u";edited"_qs);
    std::unique_ptr<LoadedLibraryStores> library;
    HotkeyCollisionRegistry registry;
    std::shared_ptr<FakeKeyboardLayout> layout = std::make_shared<FakeKeyboardLayout>();
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
    HotkeyRecorderView *recorder = nullptr;
    QList<std::optional<SnippetHotkey>> edits;
};

TEST_F(HotkeyRecorderViewTest, RecordsAChordAnotherSnippetHoldsAndWarnsAboutIt)
{
    QTest::mouseClick(child<QAbstractButton>("hotkey-recorder-field"), Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    EXPECT_EQ(registry.activeRecorders(), 1) << "no shortcut may fire while recording";
    EXPECT_EQ(child<QAbstractButton>("hotkey-recorder-field")->text(), u"Press shortcut..."_qs);
    EXPECT_EQ(child<QToolButton>("hotkey-recorder-record-button")->accessibleName(), u"Stop recording"_qs);
    EXPECT_TRUE(saveScreenshot(window, u"shortcut-recording"_qs));

    press(Qt::Key_A, Qt::ShiftModifier, 38, u"A"_qs);
    EXPECT_TRUE(recorder->isRecording()) << "a shifted letter is typing, not a shortcut";
    EXPECT_EQ(field->text(), u"A"_qs);

    press(Qt::Key_K, Qt::MetaModifier | Qt::AltModifier, nativeK);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(registry.activeRecorders(), 0);
    EXPECT_EQ(edits, QList<std::optional<SnippetHotkey>>({superAltK}));
    EXPECT_EQ(field->text(), u"A"_qs) << "the recorded chord is swallowed";
    EXPECT_EQ(child<QAbstractButton>("hotkey-recorder-field")->text(), u"Super+Alt+K"_qs);
    ASSERT_TRUE(child<QWidget>("hotkey-recorder-clash-warning")->isVisible());
    EXPECT_EQ(child<QWidget>("hotkey-recorder-clash-warning")->accessibleName(),
        u"Already bound to 'Holder' — firing snippet is arbitrary if both are active."_qs);
    EXPECT_TRUE(saveScreenshot(window, u"shortcut-clash"_qs));

    QTest::mouseClick(child<QToolButton>("hotkey-recorder-clear-button"), Qt::LeftButton);
    EXPECT_EQ(edits.last(), std::nullopt);
    EXPECT_FALSE(child<QWidget>("hotkey-recorder-clash-warning")->isVisible());
    EXPECT_FALSE(child<QToolButton>("hotkey-recorder-clear-button")->isVisible());
}

TEST_F(HotkeyRecorderViewTest, EscapeTheStopButtonAndHidingEndARecordingUnchanged)
{
    recorder->setHotkey(SnippetHotkey {keyK, 0x40000});
    EXPECT_FALSE(child<QWidget>("hotkey-recorder-clash-warning")->isVisible()) << "nobody else holds Ctrl+K";
    recorder->startRecording();
    press(Qt::Key_Escape, Qt::NoModifier, nativeEscape);
    EXPECT_FALSE(recorder->isRecording());

    QTest::mouseClick(child<QToolButton>("hotkey-recorder-record-button"), Qt::LeftButton);
    EXPECT_TRUE(recorder->isRecording());
    QTest::mouseClick(child<QToolButton>("hotkey-recorder-record-button"), Qt::LeftButton);
    EXPECT_FALSE(recorder->isRecording());

    recorder->startRecording();
    window.hide();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(registry.activeRecorders(), 0);
    EXPECT_TRUE(edits.isEmpty());
}

} // namespace
