// Loses its display while the main thread waits for a lock that a worker
// thread holds inside Xlib calls, as the main thread waits for the typing
// lock an insertion holds. Writes "flushed" to the file named by its
// argument when the loss handler runs; says "ready" once the main thread
// waits.

#include "platform/linux/X11ConnectionLoss.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

#include <X11/Xlib.h>

namespace {

QByteArray markerPath;

void flush()
{
    QFile marker(QString::fromLocal8Bit(markerPath));
    if (marker.open(QIODevice::WriteOnly))
        marker.write("flushed");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    markerPath = argv[1];
    installX11ConnectionLossHandler(&flush);
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    std::mutex lock;
    std::promise<void> locked;
    std::thread worker([&] {
        const std::lock_guard held(lock);
        locked.set_value();
        for (;;) {
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    locked.get_future().wait();
    std::puts("ready");
    std::fflush(stdout);
    const std::lock_guard never(lock);
    worker.join();
    return 0;
}
