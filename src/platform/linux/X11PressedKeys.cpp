#include "platform/linux/X11PressedKeys.h"

#include <X11/Xlib.h>

X11PressedKeys::X11PressedKeys(Display *display)
{
    XQueryKeymap(display, m_bits);
}
