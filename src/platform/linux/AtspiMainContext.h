#pragma once

// Moves libatspi's connection to the accessibility bus, and the work it
// defers, off GLib's default context, whose sources Qt's loop prepares and
// checks on every turn (the connection's costs a lock of the connection each
// time, every key typed), onto a context that runs only when the bus has
// something for it (GlibContextPump), on this same main thread: answers and
// events arrive where they did. Once per process, after atspi_init(), on the
// main thread; back to the default context when the application ends.
void moveAtspiToItsOwnContext();
