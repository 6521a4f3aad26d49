#include "platform/linux/X11ErrorTrap.h"

namespace {

// Xlib has one error handler for the whole process: what it has caught for
// the trap there is.
struct TrappedError
{
    Display *display = nullptr;
    unsigned char code = Success;
};
TrappedError trapped;

int trapError(Display *display, XErrorEvent *error)
{
    if (display == trapped.display && trapped.code == Success)
        trapped.code = error->error_code;
    return 0;
}

} // namespace

X11ErrorTrap::X11ErrorTrap(Display *display)
    : m_display(display)
    , m_previous(XSetErrorHandler(trapError))
{
    trapped = {display, Success};
}

X11ErrorTrap::~X11ErrorTrap()
{
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
    trapped = {};
}

unsigned char X11ErrorTrap::error()
{
    XSync(m_display, False);
    return trapped.code;
}
