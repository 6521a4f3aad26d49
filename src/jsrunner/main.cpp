#include "jsrunner/JSRunnerService.h"
#include "jsrunner/ScriptEnvironment.h"
#include "jsrunner/ScriptMessages.h"
#include "jsrunner/ScriptSandbox.h"
#include "scriptprotocol/JSRunnerProtocol.h"

#include <unistd.h>

#include <QByteArray>

#include <cerrno>
#include <optional>

// VerbatixJSRunner: evaluates one script for the application. It reads one
// request frame from standard input, answers with one reply frame on standard
// output and exits. It writes no log and keeps no files. A request that is
// malformed or too large ends it without a reply.

namespace {

enum ExitCode {
    Answered = 0,
    RequestRefused = 2,
    NotConfined = 3,
    ReplyNotWritten = 4,
};

bool readExactly(int fd, char *buffer, qsizetype size)
{
    while (size > 0) {
        const ssize_t count = read(fd, buffer, size_t(size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        buffer += count;
        size -= count;
    }
    return true;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype size = bytes.size();
    while (size > 0) {
        const ssize_t count = write(fd, data, size_t(size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        size -= count;
    }
    return true;
}

std::optional<QByteArray> readFrame(int fd)
{
    char header[JSRunnerProtocol::frameHeaderBytes];
    if (!readExactly(fd, header, sizeof header))
        return std::nullopt;
    const quint32 length = JSRunnerProtocol::frameLength(header);
    if (length > JSRunnerProtocol::maxMessageBytes)
        return std::nullopt;
    QByteArray body(qsizetype(length), Qt::Uninitialized);
    if (!readExactly(fd, body.data(), body.size()))
        return std::nullopt;
    return body;
}

} // namespace

int main()
{
    // Read before confinement clears the variables they come from.
    const ScriptEnvironment environment = ScriptEnvironment::current();
    if (!ScriptSandbox::confine())
        return NotConfined;

    const auto frame = readFrame(STDIN_FILENO);
    const auto request = frame ? ScriptMessages::parseRequest(*frame) : std::nullopt;
    if (!request)
        return RequestRefused;

    const QByteArray reply = ScriptMessages::encodeReply(JSRunnerService::evaluate(*request, environment));
    const bool written = writeAll(STDOUT_FILENO, JSRunnerProtocol::frameHeader(quint32(reply.size())) + reply);
    return written ? Answered : ReplyNotWritten;
}
