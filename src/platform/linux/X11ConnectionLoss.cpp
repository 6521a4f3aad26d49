#include "platform/linux/X11ConnectionLoss.h"

#include <QCoreApplication>
#include <QThread>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>

#include <unistd.h>

namespace {

std::atomic<void (*)()> lossHandler {nullptr};

[[noreturn]] void runAndExit()
{
    if (void (*handler)() = lossHandler.exchange(nullptr))
        handler();
    // No static destructors: the event loop and the objects it serves are
    // still alive on the stack, and nothing is left to write. The status is
    // the one Qt's own exit() gives when its connection notices the loss
    // first, so that a lost display always ends the program the same way.
    std::_Exit(displayLostExitCode);
}

int onIOError(Display *)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        runAndExit();
    // A connection of a worker thread (the key recording): the main thread
    // writes and ends; this thread must not return into Xlib meanwhile.
    QMetaObject::invokeMethod(
        application, [] { runAndExit(); }, Qt::QueuedConnection);
    for (;;)
        ::pause();
}

} // namespace

void installX11ConnectionLossHandler(void (*onLoss)())
{
    lossHandler = onLoss;
    XSetIOErrorHandler(onIOError);
}
