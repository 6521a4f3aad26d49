#include "testsupport/VisibleWindows.h"
#include "testsupport/DesktopSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

namespace {

// A window of its own connection, mapped under the root with a title.
Window mappedWindow(Display *display, Window parent, const char *title)
{
    const Window window = XCreateSimpleWindow(display, parent, 0, 0, 40, 40, 0, 0, 0);
    XStoreName(display, window, title);
    XMapWindow(display, window);
    return window;
}

// Other programs' windows come and go while the tests search: a search that
// meets a window destroyed under it still finds the windows that stay.
TEST(VisibleWindowsTest, TheWindowsThatStayAreFoundWhileOthersComeAndGo)
{
    const DesktopSession &session = DesktopSession::shared();
    if (!session.skipReason().isEmpty())
        GTEST_SKIP() << session.skipReason().toStdString();
    ASSERT_TRUE(session.displayFailure().isEmpty()) << session.displayFailure().toStdString();
    const X11Display display = openX11Display();
    ASSERT_TRUE(display);
    const Window steady = mappedWindow(display.get(), DefaultRootWindow(display.get()), "Steady");
    const Window hidden = XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 40, 40, 0, 0, 0);
    XStoreName(display.get(), hidden, "Steady");
    XSync(display.get(), False);

    std::atomic<bool> done = false;
    std::thread churn([&] {
        const X11Display own = openX11Display();
        while (!done) {
            // Nested, so that the walk goes down into windows about to go.
            const Window outer = mappedWindow(own.get(), DefaultRootWindow(own.get()), "Passing");
            for (int child = 0; child < 8; ++child)
                mappedWindow(own.get(), outer, "Passing child");
            XFlush(own.get());
            XDestroyWindow(own.get(), outer);
            XFlush(own.get());
        }
        XSync(own.get(), False);
    });
    int found = 0;
    const int searches = 200;
    for (int search = 0; search < searches; ++search)
        found += visibleWindows(WindowTrait::Name, QStringLiteral("^steady$")) == QList<unsigned long> {steady};
    done = true;
    churn.join();
    EXPECT_EQ(found, searches) << "the steady window, and not its unmapped namesake";
}

} // namespace
