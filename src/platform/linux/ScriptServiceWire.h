#pragma once

#include "platform/ScriptServiceConnection.h"

#include <QByteArray>

#include <optional>

// The application's half of the runner's wire format (scriptprotocol/JSRunnerProtocol.h).
namespace ScriptServiceWire {

// The whole request frame, header included. No value when it would exceed
// the size limit. The context must hold only values that can cross.
std::optional<QByteArray> encodeRequest(const ScriptServiceRequest &request);

// No value unless the body is one well-formed reply.
std::optional<ScriptServiceReply> decodeReply(const QByteArray &body);

} // namespace ScriptServiceWire
