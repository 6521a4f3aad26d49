#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// The one message a later start sends to the running instance: a 32-bit
// big-endian payload length, then each argument in UTF-8 followed by a NUL.
namespace InstanceMessage {

inline constexpr qsizetype headerSize = 4;

// The one byte the running instance answers once it has taken a whole
// message.
inline constexpr char receipt = '\x06';
// The one byte it answers when it refuses a message that it will refuse
// again (too large, malformed). It closes without a byte when it gave up
// waiting for the rest of a message, which the sender may send once more.
inline constexpr char refusal = '\x15';

QByteArray encode(const QStringList &arguments);

// The payload length a header announces; `header` holds `headerSize` bytes.
quint32 payloadLength(const QByteArray &header);

struct Decoded
{
    // The first arguments, up to the number asked for.
    QStringList arguments;
    // How many came after them, counted but not read.
    qsizetype dropped = 0;
};

// The first `maxArguments` arguments of a payload, or nothing when the
// payload does not end with a NUL or they are not UTF-8 text.
std::optional<Decoded> decode(const QByteArray &payload, qsizetype maxArguments);

} // namespace InstanceMessage
