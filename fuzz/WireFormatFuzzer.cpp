// The script runner's wire format in both directions, each through its real
// reader: the runner's request reader and the application's reply reader
// take the same arbitrary bytes as a frame's body. Whatever either accepts
// must pass through the other side's encoder and read back unchanged.

#include "FuzzInput.h"

#include "jsrunner/ScriptMessages.h"
#include "platform/linux/ScriptServiceWire.h"
#include "scriptprotocol/JSRunnerProtocol.h"

#include <cmath>

namespace {

bool sameNumber(double left, double right)
{
    return left == right || (std::isnan(left) && std::isnan(right));
}

void checkRequestRoundTrip(const ScriptRequest &request)
{
    const auto frame = ScriptServiceWire::encodeRequest({request.script, {}, request.clipboardContents});
    if (!frame)
        return; // over the size limit, which the reader's own limit allows near the edge
    const auto again = ScriptMessages::parseRequest(frame->mid(JSRunnerProtocol::frameHeaderBytes));
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->script == request.script);
    FUZZ_CHECK(again->clipboardContents == request.clipboardContents);
}

void checkReplyRoundTrip(const ScriptServiceReply &reply)
{
    const QByteArray body = ScriptMessages::encodeReply({reply.result, reply.executionTime, reply.error});
    const auto again = ScriptServiceWire::decodeReply(body);
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->result == reply.result);
    FUZZ_CHECK(again->error == reply.error);
    FUZZ_CHECK(sameNumber(again->executionTime, reply.executionTime));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto request = ScriptMessages::parseRequest(body)) {
        FUZZ_CHECK(request->context.is_object());
        checkRequestRoundTrip(*request);
    }
    if (const auto reply = ScriptServiceWire::decodeReply(body))
        checkReplyRoundTrip(*reply);
    return 0;
}
