#include "jsrunner/JSRunnerService.h"
#include "jsrunner/OutOfMemoryReply.h"
#include "jsrunner/ScriptEngine.h"
#include "jsrunner/ScriptEnvironment.h"
#include "jsrunner/ScriptMessages.h"
#include "jsrunner/ScriptSandbox.h"
#include "scriptprotocol/JSRunnerProtocol.h"

#include <unistd.h>

#include <QByteArray>

#include <cerrno>
#include <optional>

// VerbatixJSRunner: evaluates one script for the application. It confines
// itself, starts the engine, says it is ready with an empty frame on standard
// output, then reads one request frame from standard input, answers with one
// reply frame and exits. So the application can start it ahead of the
// request. It writes no log and keeps no files. A request that is malformed
// or too large ends it without a reply.

namespace {

enum ExitCode {
    Answered = 0,
    RequestRefused = 2,
    NotConfined = 3,
    ReplyNotWritten = 4,
    // OutOfMemoryReply::exitCode = 5
};

const QString processorTimeText
    = QStringLiteral("The script used up the processor time it may take (%1 seconds)").arg(ScriptSandbox::cpuSeconds);

QByteArray frame(const QByteArray &body)
{
    return JSRunnerProtocol::frameHeader(quint32(body.size())) + body;
}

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
    const ScriptEnvironment environment = ScriptEnvironment::adoptUsers();
    OutOfMemoryReply::install();
    if (!ScriptSandbox::confine())
        return NotConfined;
    const JSContextGroupRef engine = ScriptEngine::start(environment);
    const auto dataLimit = ScriptSandbox::limitMemory();
    if (!dataLimit)
        return NotConfined;
    OutOfMemoryReply::arm({
        .outOfMemory = frame(ScriptMessages::encodeReply({QString(), 0, OutOfMemoryReply::sentence()})),
        .processorTimeUsedUp = frame(ScriptMessages::encodeReply({QString(), 0, processorTimeText})),
        .dataLimit = *dataLimit,
        .ceiling = ScriptSandbox::memoryCeilingBytes,
    });
    if (!writeAll(STDOUT_FILENO, frame({})))
        return ReplyNotWritten;

    const auto body = readFrame(STDIN_FILENO);
    const auto request = body ? ScriptMessages::parseRequest(*body) : std::nullopt;
    if (!request)
        return RequestRefused;

    const QByteArray reply
        = frame(ScriptMessages::encodeReply(JSRunnerService::evaluate(*request, environment, engine)));
    if (!OutOfMemoryReply::claimReply()) {
        // A crash on another thread is answering; it ends the process.
        for (;;)
            pause();
    }
    return writeAll(STDOUT_FILENO, reply) ? Answered : ReplyNotWritten;
}
