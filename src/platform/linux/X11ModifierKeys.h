#pragma once

#include <QList>

struct _XDisplay;

// The keys the server's modifier map binds to a modifier (Shift, Control,
// Super, …), as read in one round trip.
class X11ModifierKeys final
{
public:
    explicit X11ModifierKeys(_XDisplay *display);

    bool contains(unsigned char code) const { return m_codes.contains(code); }

private:
    QList<unsigned char> m_codes;
};
