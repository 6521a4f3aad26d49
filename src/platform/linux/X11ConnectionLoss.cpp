#include "platform/linux/X11ConnectionLoss.h"

#include "base/Logging.h"

#include <QCoreApplication>
#include <QThread>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
VERBATIX_LOGGING_CATEGORY(lcDisplay, "Display")

std::atomic<void (*)()> lossHandler {nullptr};

// The main thread may itself be stuck behind the thread that noticed (a
// lock that thread holds, an answer it will never give): past this, the
// noticing thread writes and ends the process itself.
constexpr std::chrono::milliseconds mainThreadTurn {1200};
// A flush under way on another thread gets this long to finish.
constexpr std::chrono::milliseconds flushUnderWay {700};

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
    // Once: every connection notices, each on its thread.
    static std::atomic_flag said;
    if (!said.test_and_set())
        qCCritical(lcDisplay) << "the X display has gone: what is unsaved is written and the program ends";
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        runAndExit();
    // A connection of a worker thread (the key recording, an insertion, the
    // hold): the main thread writes and ends; this thread must not return
    // into Xlib meanwhile.
    QMetaObject::invokeMethod(
        application, [] { runAndExit(); }, Qt::QueuedConnection);
    std::this_thread::sleep_for(mainThreadTurn);
    if (lossHandler.load() == nullptr) {
        // The main thread is writing: it ends the process once done.
        std::this_thread::sleep_for(flushUnderWay);
        std::_Exit(displayLostExitCode);
    }
    runAndExit();
}

} // namespace

void installX11ConnectionLossHandler(void (*onLoss)())
{
    lossHandler = onLoss;
    XSetIOErrorHandler(onIOError);
}
