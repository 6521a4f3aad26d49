#pragma once

class QObject;

// The one thread of the process for what is rarely active but must not be
// looked at by the main thread's loop, which turns once per key typed:
// descriptors that seldom have data (SideThreadReadWatch), a socket that a
// later start seldom connects to. Work reaches it through an object that
// lives there. It runs while it has any user; the last to go ends it, so
// that none is left running as the process ends.
namespace SideThread {

// Starts the thread unless it runs, and returns the object that lives on
// it. Every call is matched by one of release().
QObject *acquire();
void release();

} // namespace SideThread
