#pragma once

struct _XDisplay;

// The keys down on the core keyboard, as the server saw them at the time of
// one XQueryKeymap round trip.
class X11PressedKeys final
{
public:
    explicit X11PressedKeys(_XDisplay *display);

    bool isDown(unsigned char code) const { return m_bits[code / 8] & (1 << (code % 8)); }

private:
    char m_bits[32] = {};
};
