#include "jsrunner/OutOfMemoryReply.h"

#include "jsrunner/ScriptSandbox.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace OutOfMemoryReply {

namespace {

constexpr int crashSignals[] = {SIGABRT, SIGILL, SIGTRAP, SIGSEGV, SIGBUS};

// Written once by arm() before any script runs, then only read.
QByteArray armedFrame;
rlim_t nearlyExhausted = 0;
std::atomic<bool> armed = false;
std::atomic_flag replyClaimed = ATOMIC_FLAG_INIT;

void writeFrame()
{
    const char *data = armedFrame.constData();
    size_t size = size_t(armedFrame.size());
    while (size > 0) {
        const ssize_t count = write(STDOUT_FILENO, data, size);
        if (count <= 0)
            return;
        data += count;
        size -= size_t(count);
    }
}

void handleCrash(int signal)
{
    if (armed.load()) {
        const auto inUse = ScriptSandbox::dataBytesInUse();
        if (inUse && *inUse >= nearlyExhausted && !replyClaimed.test_and_set()) {
            writeFrame();
            _exit(exitCode);
        }
    }
    // Dies of the signal once the handler returns.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

} // namespace

void install()
{
    struct sigaction action
    { };
    action.sa_handler = handleCrash;
    sigemptyset(&action.sa_mask);
    for (const int signal : crashSignals)
        sigaction(signal, &action, nullptr);
}

void arm(QByteArray frame, rlim_t dataLimit, rlim_t ceiling)
{
    armedFrame = std::move(frame);
    nearlyExhausted = dataLimit - ceiling / 4;
    armed.store(true);
}

bool claimReply()
{
    return !replyClaimed.test_and_set();
}

} // namespace OutOfMemoryReply
