#include "platform/linux/X11ModifierKeys.h"

#include <X11/Xlib.h>

X11ModifierKeys::X11ModifierKeys(Display *display)
{
    XModifierKeymap *map = XGetModifierMapping(display);
    if (!map)
        return;
    for (int index = 0; index < 8 * map->max_keypermod; ++index) {
        if (map->modifiermap[index] != 0)
            m_codes.append(map->modifiermap[index]);
    }
    XFreeModifiermap(map);
}
