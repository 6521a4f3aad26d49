#include "platform/linux/BrokenPipeSignal.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `body` in a child process set up as the program sets itself up, and
// returns how the child ended (waitpid's status). The child does only what
// is safe after a fork.
int statusOfChildWithBrokenPipesAsErrors(int (*body)())
{
    const pid_t child = fork();
    if (child == 0) {
        makeBrokenPipesWriteErrors();
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// The X server gone between libxcb's poll and its write, or a log reader
// that closed its end: the write fails with EPIPE and the process goes on
// (to write the library), where by default the signal would end it.
TEST(BrokenPipeSignalTest, AWriteToAPipeNobodyReadsFailsAndTheProcessGoesOn)
{
    const int status = statusOfChildWithBrokenPipesAsErrors([] {
        int ends[2];
        if (pipe(ends) != 0)
            return 2;
        close(ends[0]);
        const char byte = 'x';
        return write(ends[1], &byte, 1) == -1 && errno == EPIPE ? 0 : 3;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Programs started from this one (the script runner, a desktop's opener)
// keep the default: an ignored SIGPIPE would be inherited across exec.
TEST(BrokenPipeSignalTest, AProgramStartedAfterwardsKeepsTheDefault)
{
    const int status = statusOfChildWithBrokenPipesAsErrors([] {
        execl("/bin/sh", "sh", "-c",
            R"(ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status); exit $(( (0x$ignored >> 12) & 1 )))",
            static_cast<char *>(nullptr));
        return 2;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "SIGPIPE is ignored in the started program";
}

} // namespace
