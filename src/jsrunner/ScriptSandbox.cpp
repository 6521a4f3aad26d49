#include "jsrunner/ScriptSandbox.h"

#include "scriptprotocol/JSRunnerProtocol.h"

#include <seccomp.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
// The leak checker inspects the process from a helper it clones at exit,
// which the sandbox forbids; a confined process does without it.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

// An allocation beyond the memory ceiling must fail as it does without the
// sanitizer, so that the engine reports it, not end the process.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace ScriptSandbox {

namespace {

// The engine reserves about 5.5 GiB of address space up front (its JIT pool
// and compressed-pointer heaps) without using it; the rest is what a script
// can really allocate.
constexpr rlim_t addressSpaceBytes = rlim_t(8) << 30;
constexpr rlim_t outputBytes = JSRunnerProtocol::maxMessageBytes + JSRunnerProtocol::frameHeaderBytes;

// `soft` below `hard` lets the process hear of the soft limit first.
bool lowerLimit(int resource, rlim_t hard, rlim_t soft = RLIM_INFINITY)
{
    rlimit limit {};
    if (getrlimit(resource, &limit) != 0)
        return false;
    limit.rlim_max = std::min(limit.rlim_max, hard);
    limit.rlim_cur = std::min(limit.rlim_max, soft);
    return setrlimit(resource, &limit) == 0;
}

bool limitResources()
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow memory alone needs terabytes of address space.
    const bool addressSpaceLimited = true;
#else
    const bool addressSpaceLimited = lowerLimit(RLIMIT_AS, addressSpaceBytes);
#endif
    return addressSpaceLimited && lowerLimit(RLIMIT_CPU, cpuSeconds + 1, cpuSeconds)
        && lowerLimit(RLIMIT_FSIZE, outputBytes) && lowerLimit(RLIMIT_CORE, 0);
}

void keepOnlyUserLangAndTimeZone()
{
    // Removed one by one rather than with clearenv(), which leaves `environ`
    // null; the engine walks it without checking.
    QList<QByteArray> names;
    for (char **variable = environ; variable && *variable; ++variable)
        names.append(QByteArray(*variable).split('=').value(0));
    for (const QByteArray &name : names) {
        // The engine reads the time zone from TZ whenever it needs it.
        if (name != "USER" && name != "LANG" && name != "TZ")
            unsetenv(name.constData());
    }
}

struct FilterRelease
{
    void operator()(void *filter) const { seccomp_release(filter); }
};

// System calls that create or change files regardless of their arguments.
constexpr std::array fileChangingCalls {
    SCMP_SYS(creat),
    SCMP_SYS(mkdir),
    SCMP_SYS(mkdirat),
    SCMP_SYS(mknod),
    SCMP_SYS(mknodat),
    SCMP_SYS(link),
    SCMP_SYS(linkat),
    SCMP_SYS(symlink),
    SCMP_SYS(symlinkat),
    SCMP_SYS(rename),
    SCMP_SYS(renameat),
    SCMP_SYS(renameat2),
    SCMP_SYS(unlink),
    SCMP_SYS(unlinkat),
    SCMP_SYS(rmdir),
    SCMP_SYS(truncate),
    // Opens a file by handle, with any flags.
    SCMP_SYS(open_by_handle_at),
};

// Sockets of any family, new processes and programs, and io_uring, whose
// operations would bypass every rule here.
constexpr std::array forbiddenCalls {
    SCMP_SYS(socket),
    SCMP_SYS(socketpair),
    SCMP_SYS(fork),
    SCMP_SYS(vfork),
    SCMP_SYS(execve),
    SCMP_SYS(execveat),
    SCMP_SYS(io_uring_setup),
};

bool addOpenRules(scmp_filter_ctx filter, int call, unsigned flagsArgument)
{
    const auto flagsMatch = [&](scmp_datum_t mask, scmp_datum_t value) {
        return seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, call, 1,
                   scmp_arg_cmp {flagsArgument, SCMP_CMP_MASKED_EQ, mask, value})
            == 0;
    };
    return flagsMatch(O_ACCMODE, O_WRONLY) && flagsMatch(O_ACCMODE, O_RDWR) && flagsMatch(O_ACCMODE, O_ACCMODE)
        && flagsMatch(O_CREAT, O_CREAT) && flagsMatch(O_TRUNC, O_TRUNC) && flagsMatch(O_APPEND, O_APPEND);
}

bool loadFilter()
{
    const std::unique_ptr<void, FilterRelease> filter(seccomp_init(SCMP_ACT_ALLOW));
    if (!filter)
        return false;
    scmp_filter_ctx context = filter.get();
    for (const int call : fileChangingCalls) {
        if (seccomp_rule_add(context, SCMP_ACT_KILL_PROCESS, call, 0) != 0)
            return false;
    }
    for (const int call : forbiddenCalls) {
        if (seccomp_rule_add(context, SCMP_ACT_KILL_PROCESS, call, 0) != 0)
            return false;
    }
    // clone is allowed for threads only. clone3 hides its flags from the
    // filter; refusing it as unknown makes the C library fall back to clone.
    return addOpenRules(context, SCMP_SYS(open), 1) && addOpenRules(context, SCMP_SYS(openat), 2)
        && seccomp_rule_add(context, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), 0) == 0
        && seccomp_rule_add(context, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), 1,
               scmp_arg_cmp {0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0})
        == 0
        && seccomp_rule_add(context, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0 && seccomp_load(context) == 0;
}

} // namespace

bool confine()
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || !limitResources())
        return false;
    keepOnlyUserLangAndTimeZone();
    return loadFilter();
}

std::optional<rlim_t> limitMemory()
{
    const std::optional<rlim_t> inUse = dataBytesInUse();
    if (!inUse)
        return std::nullopt;
    const rlim_t limit = *inUse + memoryCeilingBytes;
    if (!lowerLimit(RLIMIT_DATA, limit))
        return std::nullopt;
    return limit;
}

std::optional<rlim_t> dataBytesInUse()
{
    // Only system calls and plain arithmetic: this also runs in a signal
    // handler. The sixth field of statm counts the pages that RLIMIT_DATA
    // limits (with the main stack's few).
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[256];
    const ssize_t size = read(fd, text, sizeof text - 1);
    close(fd);
    if (size <= 0)
        return std::nullopt;
    int field = 0;
    rlim_t pages = 0;
    for (ssize_t index = 0; index < size && field <= 5; ++index) {
        if (text[index] == ' ')
            ++field;
        else if (field == 5 && text[index] >= '0' && text[index] <= '9')
            pages = pages * 10 + rlim_t(text[index] - '0');
    }
    if (field < 5)
        return std::nullopt;
    return pages * rlim_t(getpagesize());
}

} // namespace ScriptSandbox
