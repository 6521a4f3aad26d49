#include "platform/CloudChangeToken.h"

QByteArray CloudChangeToken::bytes() const
{
    return epoch.toByteArray(QUuid::WithoutBraces) + ':' + QByteArray::number(counter);
}

std::optional<CloudChangeToken> CloudChangeToken::parse(const QByteArray &bytes)
{
    const qsizetype colon = bytes.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QUuid epoch = QUuid::fromString(QLatin1StringView(bytes.left(colon)));
    bool ok = false;
    const qint64 counter = bytes.mid(colon + 1).toLongLong(&ok);
    if (epoch.isNull() || !ok || counter < 0)
        return std::nullopt;
    return CloudChangeToken {epoch, counter};
}
