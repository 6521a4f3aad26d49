#include "jsrunner/OutOfMemoryReply.h"

#include "jsrunner/ScriptSandbox.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace OutOfMemoryReply {

namespace {

constexpr int caughtSignals[] = {SIGABRT, SIGILL, SIGTRAP, SIGSEGV, SIGBUS, SIGXCPU};

// Written once by arm() before any script runs, then only read.
OutOfMemoryReply::Replies armedReplies;
rlim_t nearlyExhausted = 0;
std::atomic<bool> armed = false;
std::atomic_flag replyClaimed = ATOMIC_FLAG_INIT;

void writeFrame(const QByteArray &frame)
{
    const char *data = frame.constData();
    size_t size = size_t(frame.size());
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
        const bool outOfMemory = inUse && *inUse >= nearlyExhausted;
        if ((outOfMemory || signal == SIGXCPU) && !replyClaimed.test_and_set()) {
            writeFrame(outOfMemory ? armedReplies.outOfMemory : armedReplies.processorTimeUsedUp);
            _exit(exitCode);
        }
    }
    // Dies of the signal once the handler returns.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

} // namespace

QString sentence()
{
    return QStringLiteral("The script ran out of memory (it may use up to %1 MiB)")
        .arg(ScriptSandbox::memoryCeilingBytes / (1024 * 1024));
}

void install()
{
    struct sigaction action
    { };
    action.sa_handler = handleCrash;
    sigemptyset(&action.sa_mask);
    for (const int signal : caughtSignals)
        sigaction(signal, &action, nullptr);
}

void arm(Replies replies)
{
    armedReplies = std::move(replies);
    nearlyExhausted = armedReplies.dataLimit - armedReplies.ceiling / 4;
    armed.store(true);
}

bool claimReply()
{
    return !replyClaimed.test_and_set();
}

} // namespace OutOfMemoryReply
