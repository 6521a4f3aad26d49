#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Brackets calls into libatspi that may wait for an application's answer.
// An application that answers on a connection of its own (GTK, Chromium) is
// waited for in libatspi's own loop; when no answer comes in time, libatspi
// cancels the call but keeps the reference that the answer would have
// released, so 152 bytes stay behind with nothing left to free them. The leak
// checker is told that what is allocated inside the scope is not ours to
// free; elsewhere the scope does nothing. Keep it to the library's calls: our
// own allocations belong outside.
class AtspiCallScope final
{
public:
    AtspiCallScope()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~AtspiCallScope()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    AtspiCallScope(const AtspiCallScope &) = delete;
    AtspiCallScope &operator=(const AtspiCallScope &) = delete;
};
