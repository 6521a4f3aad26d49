#pragma once

#include <X11/Xlib.h>

// Catches the X errors of the requests made on one connection while it
// lives, which Xlib's default handler would answer by ending the process (a
// window that closed between an event and a read of it, a key another
// program has grabbed). Before the handler it replaced is put back, it
// waits for the server to answer every request made meanwhile, so that no
// error of theirs reaches that handler later. Errors of other connections
// meanwhile are dropped. One trap at a time, on the main thread.
class X11ErrorTrap final
{
public:
    explicit X11ErrorTrap(Display *display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap &) = delete;
    X11ErrorTrap &operator=(const X11ErrorTrap &) = delete;

    // The code of the first error of the requests made so far (Success for
    // none), once the server has answered them all.
    unsigned char error();

private:
    Display *m_display;
    XErrorHandler m_previous;
};
