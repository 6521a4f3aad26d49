#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>

// One request as the runner received it. The context is still JSON, already
// checked to hold only values that can become globals.
struct ScriptRequest
{
    QString script;
    nlohmann::json context;
    QString clipboardContents;
};

// Exactly one of these answers every request. When error holds a text, result
// is empty.
struct ScriptReply
{
    QString result;
    double executionTime = 0;
    std::optional<QString> error = std::nullopt;
};

namespace ScriptMessages {

// No value for anything but one well-formed request within the limits of the
// channel (see JSRunnerProtocol.h).
std::optional<ScriptRequest> parseRequest(const QByteArray &json);
// Always within the size limit: a reply whose encoded form would pass it is
// replaced by an error reply saying the result is too large.
QByteArray encodeReply(const ScriptReply &reply);

} // namespace ScriptMessages
