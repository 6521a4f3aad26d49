#include "platform/linux/X11Session.h"

#include "platform/linux/X11Display.h"

bool canReachX11Display()
{
    return bool(openX11Display());
}
