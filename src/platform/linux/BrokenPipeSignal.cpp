#include "platform/linux/BrokenPipeSignal.h"

#include <csignal>

namespace {

void onBrokenPipe(int)
{ }

} // namespace

void makeBrokenPipesWriteErrors()
{
    struct sigaction action
    { };
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    // The write itself reports EPIPE; no other call should end early with
    // EINTR for it.
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}
