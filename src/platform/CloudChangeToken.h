#pragma once

#include <QByteArray>
#include <QUuid>

#include <optional>

// The position in a zone's history that back ends hand out as a change
// token: the zone's epoch (a new one whenever the zone starts over) and the
// zone's change counter, as text "<epoch>:<counter>".
struct CloudChangeToken
{
    QUuid epoch;
    qint64 counter = 0;

    QByteArray bytes() const;
    // None for bytes that are not a token.
    static std::optional<CloudChangeToken> parse(const QByteArray &bytes);
};
