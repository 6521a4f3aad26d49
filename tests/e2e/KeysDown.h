#pragma once

#include <QString>
#include <QStringList>

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>

// The keys the display server has down: on the core keyboard and on every
// keyboard device (the display's own and XTEST's among them), as
// "<device>: <key codes>"; empty when none is down. A key left down on one
// device makes the server drop that key's next press from it.
inline QString keysDown(Display *display)
{
    const auto codesIn = [](const char *bits, int bytes) {
        QStringList codes;
        for (int code = 0; code < 8 * bytes; ++code) {
            if (bits[code / 8] & (1 << (code % 8)))
                codes << QString::number(code);
        }
        return codes.join(u',');
    };
    QStringList down;
    char core[32] = {};
    XQueryKeymap(display, core);
    if (const QString codes = codesIn(core, int(sizeof core)); !codes.isEmpty())
        down << QStringLiteral("core keyboard: ") + codes;
    int count = 0;
    XDeviceInfo *devices = XListInputDevices(display, &count);
    for (int index = 0; index < count; ++index) {
        if (devices[index].use != IsXExtensionKeyboard)
            continue;
        XDevice *device = XOpenDevice(display, devices[index].id);
        if (!device)
            continue;
        XDeviceState *state = XQueryDeviceState(display, device);
        const XInputClass *input = state ? state->data : nullptr;
        for (int part = 0; state && part < state->num_classes; ++part) {
            if (input->c_class == KeyClass) {
                const auto *keys = reinterpret_cast<const XKeyState *>(input);
                if (const QString codes = codesIn(keys->keys, int(sizeof keys->keys)); !codes.isEmpty())
                    down << QString::fromLocal8Bit(devices[index].name) + QStringLiteral(": ") + codes;
            }
            input = reinterpret_cast<const XInputClass *>(reinterpret_cast<const char *>(input) + input->length);
        }
        if (state)
            XFreeDeviceState(state);
        XCloseDevice(display, device);
    }
    XFreeDeviceList(devices);
    return down.join(QStringLiteral("; "));
}
