#include "jsrunner/ScriptSandbox.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <thread>

// jsrunner_sandbox_probe <action> [path]: confines itself as the runner does,
// then tries the action. Exit 0 means the action went through; the sandbox
// kills the probe on a forbidden one.
int main(int argc, char **argv)
{
    if (argc < 2)
        return 64;
    if (!ScriptSandbox::confine())
        return 65;
    const std::string_view action = argv[1];
    const char *path = argc > 2 ? argv[2] : "";
    if (action == "inet-socket")
        return socket(AF_INET, SOCK_STREAM, 0) >= 0 ? 0 : 1;
    if (action == "unix-socket")
        return socket(AF_UNIX, SOCK_STREAM, 0) >= 0 ? 0 : 1;
    if (action == "create-file")
        return open(path, O_WRONLY | O_CREAT, 0600) >= 0 ? 0 : 1;
    if (action == "write-file")
        return open(path, O_RDWR) >= 0 ? 0 : 1;
    if (action == "remove-file")
        return unlink(path) == 0 ? 0 : 1;
    if (action == "fork")
        return fork() >= 0 ? 0 : 1;
    if (action == "exec")
        return execl("/bin/true", "true", nullptr) == 0 ? 0 : 1;
    if (action == "read-file")
        return open(path, O_RDONLY) >= 0 ? 0 : 1;
    if (action == "print-environment") {
        for (char **variable = environ; *variable; ++variable)
            std::printf("%s\n", *variable);
        return 0;
    }
    if (action == "thread") {
        std::thread thread([] {});
        thread.join();
        return 0;
    }
    return 64;
}
