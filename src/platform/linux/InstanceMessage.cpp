#include "platform/linux/InstanceMessage.h"

#include <QStringDecoder>
#include <QtEndian>

namespace InstanceMessage {

QByteArray encode(const QStringList &arguments)
{
    QByteArray payload;
    for (const QString &argument : arguments) {
        payload += argument.toUtf8();
        payload += '\0';
    }
    QByteArray message(headerSize, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), message.data());
    return message + payload;
}

quint32 payloadLength(const QByteArray &header)
{
    return qFromBigEndian<quint32>(header.constData());
}

std::optional<Decoded> decode(const QByteArray &payload, qsizetype maxArguments)
{
    if (!payload.isEmpty() && !payload.endsWith('\0'))
        return std::nullopt;
    Decoded decoded;
    qsizetype start = 0;
    while (start < payload.size() && decoded.arguments.size() < maxArguments) {
        const qsizetype end = payload.indexOf('\0', start);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString argument = decoder.decode(QByteArrayView(payload).sliced(start, end - start));
        if (decoder.hasError())
            return std::nullopt;
        decoded.arguments << std::move(argument);
        start = end + 1;
    }
    decoded.dropped = QByteArrayView(payload).sliced(start).count('\0');
    return decoded;
}

} // namespace InstanceMessage
