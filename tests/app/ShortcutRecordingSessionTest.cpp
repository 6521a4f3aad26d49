#include "app/ShortcutRecordingSession.h"
#include "app/HotkeyCollisionRegistry.h"
#include "platform/fake/FakeKeyboardLayout.h"
#include "testsupport/QtPrinters.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// X11 key code 28 is the T key.
constexpr quint32 nativeT = 28;
constexpr quint16 keyT = 17;

class ShortcutRecordingSessionTest : public ::testing::Test
{
protected:
    ShortcutRecordingSessionTest()
    {
        layout->setVirtualKeyCode(nativeT, keyT);
        auto *column = new QVBoxLayout(window.get());
        column->addWidget(field);
        session.setOnEnd([this] { ++ends; });
    }

    // What the handler saw, one line per press; swallows unless `passOn`.
    ShortcutRecordingSession::Handler recorder(bool passOn = false)
    {
        return [this, passOn](const KeyEvent &event) -> std::optional<KeyEvent> {
            seen << QStringLiteral("%1 %2 %3")
                        .arg(event.keyCode)
                        .arg(event.modifiers.toInt(), 0, 16)
                        .arg(event.characters);
            return passOn ? std::optional<KeyEvent>(event) : std::nullopt;
        };
    }

    // A press of T as the xcb platform delivers it: first offered as a
    // shortcut, then as a key press to the focused field.
    void pressT(Qt::KeyboardModifiers modifiers, quint64 timestamp)
    {
        const QString text = modifiers == Qt::NoModifier ? u"t"_qs : QString();
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_T, modifiers, nativeT, 0, 0, text);
        override.setTimestamp(timestamp);
        QApplication::sendEvent(field, &override);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_T, modifiers, nativeT, 0, 0, text);
        press.setTimestamp(timestamp);
        QApplication::sendEvent(field, &press);
    }

    std::shared_ptr<FakeKeyboardLayout> layout = std::make_shared<FakeKeyboardLayout>();
    HotkeyCollisionRegistry registry;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit *field = new QLineEdit(window.get());
    ShortcutRecordingSession session {registry, layout};
    QStringList seen;
    int ends = 0;
};

TEST_F(ShortcutRecordingSessionTest, HandsEachPressOnceAsKeyPositionAndModifiers)
{
    session.start(window.get(), recorder());
    pressT(Qt::MetaModifier | Qt::ShiftModifier, 1);
    EXPECT_EQ(seen, QStringList({u"17 120000 "_qs}));
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(ShortcutRecordingSessionTest, APressPassedOnReachesTheFocusedControl)
{
    session.start(window.get(), recorder(true));
    pressT(Qt::NoModifier, 1);
    pressT(Qt::NoModifier, 2);
    EXPECT_EQ(seen, QStringList({u"17 0 t"_qs, u"17 0 t"_qs}));
    EXPECT_EQ(field->text(), u"tt"_qs);
}

TEST_F(ShortcutRecordingSessionTest, StartingTwiceKeepsTheFirstHandlerAndCountsOneRecorder)
{
    session.start(window.get(), recorder());
    session.start(window.get(), [](const KeyEvent &event) { return std::optional<KeyEvent>(event); });
    EXPECT_EQ(registry.activeRecorders(), 1);
    pressT(Qt::NoModifier, 1);
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(ShortcutRecordingSessionTest, EndingTwiceCountsDownAndCallsOnEndOnce)
{
    session.start(window.get(), recorder());
    session.end();
    session.end();
    EXPECT_EQ(registry.activeRecorders(), 0);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(session.isActive());
    pressT(Qt::NoModifier, 1);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(field->text(), u"t"_qs);
}

struct EndingCase
{
    const char *name;
    std::function<void(QWidget &)> cause;
};

class RecordingEndings : public ShortcutRecordingSessionTest, public ::testing::WithParamInterface<EndingCase>
{ };

TEST_P(RecordingEndings, EndTheRecording)
{
    session.start(window.get(), recorder());
    GetParam().cause(*window);
    EXPECT_FALSE(session.isActive());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(registry.activeRecorders(), 0);
}

INSTANTIATE_TEST_SUITE_P(Causes, RecordingEndings,
    ::testing::Values(EndingCase {"windowDeactivated",
                          [](QWidget &window) {
                              QEvent deactivate(QEvent::WindowDeactivate);
                              QApplication::sendEvent(&window, &deactivate);
                          }},
        EndingCase {"windowClosed", [](QWidget &window) { window.close(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShortcutRecordingSessionTest, DestroyingTheWindowEndsTheRecording)
{
    session.start(window.get(), recorder());
    window.reset();
    EXPECT_FALSE(session.isActive());
    EXPECT_EQ(ends, 1);
}

TEST_F(ShortcutRecordingSessionTest, WithoutAWindowOnlyAnExplicitEndOrDestructionStopsIt)
{
    int recordingEnds = 0;
    int idleEnds = 0;
    {
        ShortcutRecordingSession recording(registry, layout);
        recording.setOnEnd([&recordingEnds] { ++recordingEnds; });
        recording.start(nullptr, recorder());
        window->close();
        EXPECT_TRUE(recording.isActive());
        ShortcutRecordingSession idle(registry, layout);
        idle.setOnEnd([&idleEnds] { ++idleEnds; });
    }
    EXPECT_EQ(recordingEnds, 1);
    EXPECT_EQ(idleEnds, 0);
    EXPECT_EQ(registry.activeRecorders(), 0);
}

TEST_F(ShortcutRecordingSessionTest, TwoRecordersKeepTheCountUntilBothEnd)
{
    ShortcutRecordingSession other(registry, layout);
    session.start(window.get(), recorder());
    other.start(nullptr, recorder());
    EXPECT_EQ(registry.activeRecorders(), 2);
    session.end();
    EXPECT_EQ(registry.activeRecorders(), 1);
    other.end();
    EXPECT_EQ(registry.activeRecorders(), 0);
}

} // namespace
