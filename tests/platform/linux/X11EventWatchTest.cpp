#include "platform/linux/X11EventWatch.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/HelperProcess.h"

#include <QObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Xlib's macros clash with Qt's names: X11 comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};

// A window of the watched connection whose property changes it hears, and
// the names of the properties whose changes the watch's reader took.
class X11EventWatchTest : public ::testing::Test
{
public:
    // Changes the property on the window; Xlib keeps the request until a
    // flush or a round trip.
    void change(const char *name)
    {
        const unsigned char value = 1;
        XChangeProperty(m_display.get(), m_window, atom(name), XA_CARDINAL, 8, PropModeReplace, &value, 1);
    }

protected:
    void SetUp() override
    {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            << "Xvfb is not installed (scripts/install-deps installs it)";
        QString failure;
        const QString name = startXvfb(m_server, QStringLiteral("640x480x24"), failure);
        ASSERT_FALSE(name.isEmpty()) << failure.toStdString();
        m_display.reset(XOpenDisplay(name.toLocal8Bit().constData()));
        ASSERT_TRUE(m_display);
        Display *display = m_display.get();
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        m_window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
            CopyFromParent, CWEventMask, &attributes);
        XSync(display, False);
        watchX11Events(display, m_owner.get(), [this] {
            while (XPending(m_display.get()) > 0) {
                XEvent event;
                XNextEvent(m_display.get(), &event);
                if (event.type == PropertyNotify)
                    m_changed.append(atomName(event.xproperty.atom));
            }
        });
    }

    void TearDown() override
    {
        m_owner.reset();
        m_display.reset();
        stopHelperProcess(m_server);
    }

    Atom atom(const char *name) { return XInternAtom(m_display.get(), name, False); }
    QString atomName(Atom atom)
    {
        char *name = XGetAtomName(m_display.get(), atom);
        const QString text = QString::fromLatin1(name);
        XFree(name);
        return text;
    }
    QProcess m_server;
    std::unique_ptr<Display, DisplayCloser> m_display;
    Window m_window = 0;
    std::unique_ptr<QObject> m_owner = std::make_unique<QObject>();
    QStringList m_changed;
};

struct QueueCase
{
    const char *name;
    // Makes the display send changes of the properties "FIRST" and
    // "SECOND", and takes in what the call's answers bring.
    std::function<void(X11EventWatchTest &, Display *)> calls;
    QStringList read;
};

// How the events reach Xlib's queue: through the socket, through a round
// trip's answer (nothing is left on the socket to tell of them), and behind
// a call that waits for one event and leaves the one before it queued.
TEST_F(X11EventWatchTest, TheReaderTakesEveryEventHoweverItReachedTheQueue)
{
    const Atom second = atom("SECOND");
    atom("FIRST");
    const QueueCase cases[] = {
        {"flushed, read from the socket",
            [](X11EventWatchTest &test, Display *display) {
                test.change("FIRST");
                test.change("SECOND");
                XFlush(display);
            },
            {QStringLiteral("FIRST"), QStringLiteral("SECOND")}},
        {"taken in by a round trip",
            [](X11EventWatchTest &test, Display *display) {
                test.change("FIRST");
                test.change("SECOND");
                XSync(display, False);
            },
            {QStringLiteral("FIRST"), QStringLiteral("SECOND")}},
        {"left behind by a wait for the second",
            [second](X11EventWatchTest &test, Display *display) {
                test.change("FIRST");
                test.change("SECOND");
                XEvent event;
                XIfEvent(
                    display, &event,
                    [](Display *, XEvent *candidate, XPointer wanted) -> int {
                        return candidate->type == PropertyNotify
                            && candidate->xproperty.atom == *reinterpret_cast<const Atom *>(wanted);
                    },
                    reinterpret_cast<XPointer>(const_cast<Atom *>(&second)));
            },
            {QStringLiteral("FIRST")}},
    };
    for (const QueueCase &each : cases) {
        m_changed.clear();
        each.calls(*this, m_display.get());
        EXPECT_TRUE(waitUntil([&] { return m_changed.size() >= each.read.size(); })) << each.name;
        EXPECT_EQ(m_changed, each.read) << each.name;
    }
}

} // namespace
