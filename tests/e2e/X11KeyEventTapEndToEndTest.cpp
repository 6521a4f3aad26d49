#include "DesktopTest.h"

#include "platform/linux/X11InputRecording.h"
#include "platform/linux/X11KeyEventTap.h"

#include <QStringList>

#include <algorithm>
#include <chrono>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "DisplayKeyboard.h"

#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

// A key code that the display's keymap leaves without symbols, mapped to
// one symbol for the test and left empty again afterwards.
class SpareKey
{
public:
    explicit SpareKey(Display *display)
        : m_display(display)
    {
        int first = 0;
        int last = 0;
        XDisplayKeycodes(display, &first, &last);
        int perCode = 0;
        KeySym *symbols = XGetKeyboardMapping(display, KeyCode(first), last - first + 1, &perCode);
        for (int code = last; symbols && code >= first && !m_code; --code) {
            const KeySym *own = symbols + (code - first) * perCode;
            if (std::all_of(own, own + perCode, [](KeySym symbol) { return symbol == NoSymbol; }))
                m_code = KeyCode(code);
        }
        XFree(symbols);
    }
    ~SpareKey()
    {
        if (m_code)
            map(NoSymbol);
    }
    SpareKey(const SpareKey &) = delete;
    SpareKey &operator=(const SpareKey &) = delete;

    KeyCode code() const { return m_code; }

    // Done on the server when it returns.
    void map(KeySym symbol)
    {
        XChangeKeyboardMapping(m_display, m_code, 1, &symbol, 1);
        XSync(m_display, False);
    }

private:
    Display *m_display;
    KeyCode m_code = 0;
};

using X11KeyEventTapEndToEndTest = DesktopTest;

// The mapping changes and the key is typed while the tap's thread is busy
// here, so that the change's notice and the key wait together when the
// recording is read: only the recording's order says the key came after it.
TEST_F(X11KeyEventTapEndToEndTest, AKeyTypedRightAfterAMappingChangeIsReadUnderTheNewMapping)
{
    const std::shared_ptr<X11InputRecording> recording = X11InputRecording::create();
    ASSERT_TRUE(recording);
    const std::unique_ptr<X11KeyEventTap> tap = X11KeyEventTap::create(recording);
    ASSERT_TRUE(tap);
    QStringList typed;
    tap->setKeyHandler([&typed](const KeyEvent &event) { typed.append(event.characters); });
    ASSERT_TRUE(tap->setEnabled(true));
    Display *display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    {
        SpareKey spare(display);
        ASSERT_NE(spare.code(), 0) << "the display's keymap has no key code to spare";
        DisplayKeyboard keyboard(display);

        spare.map(XK_ssharp);
        keyboard.send(spare.code(), true);
        keyboard.send(spare.code(), false);
        XSync(display, False);
        ASSERT_TRUE(recording->catchUp(30s));
    }
    XCloseDisplay(display);

    // One key, read as the new mapping's symbol.
    EXPECT_EQ(typed.join(QStringLiteral(", ")).toStdString(), "\u00df");
}

} // namespace
