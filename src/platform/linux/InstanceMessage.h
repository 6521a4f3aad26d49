#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// The one message a later start sends to the running instance: a 32-bit
// big-endian payload length, then each argument in UTF-8 followed by a NUL.
namespace InstanceMessage {

inline constexpr qsizetype headerSize = 4;

// The one byte the running instance answers once it has taken a whole
// message; it closes without it when it drops the message.
inline constexpr char receipt = '\x06';

QByteArray encode(const QStringList &arguments);

// The payload length a header announces; `header` holds `headerSize` bytes.
quint32 payloadLength(const QByteArray &header);

// The arguments of a payload, or nothing when it is not NUL-terminated UTF-8
// text.
std::optional<QStringList> decode(const QByteArray &payload);

} // namespace InstanceMessage
