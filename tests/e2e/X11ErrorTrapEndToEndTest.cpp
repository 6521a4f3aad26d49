#include "DesktopTest.h"

// Xlib's macros clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"
#include "platform/linux/X11ErrorTrap.h"

#include <X11/Xatom.h>

namespace {

using X11ErrorTrapEndToEndTest = DesktopTest;

int errorsOutside = 0;

int countErrorOutside(Display *, XErrorEvent *)
{
    ++errorsOutside;
    return 0;
}

// A write to a window that is gone returns before the server refuses it:
// its error comes in only later, and must still be the trap's, not the
// handler's that was there before (Xlib's own ends the process).
TEST_F(X11ErrorTrapEndToEndTest, AnErrorThatComesAfterTheRequestStaysInTheTrap)
{
    const X11Display display = openX11Display();
    ASSERT_TRUE(display);
    const Window gone = XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display.get(), gone);
    XSync(display.get(), False);
    errorsOutside = 0;
    const XErrorHandler before = XSetErrorHandler(countErrorOutside);
    {
        const X11ErrorTrap trap(display.get());
        const unsigned char name = 'x';
        XChangeProperty(display.get(), gone, XA_WM_NAME, XA_STRING, 8, PropModeReplace, &name, 1);
    }
    XSync(display.get(), False);
    XSetErrorHandler(before);
    EXPECT_EQ(errorsOutside, 0);
}

} // namespace
