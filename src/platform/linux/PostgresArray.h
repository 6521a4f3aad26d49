#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// A one-dimensional array parameter in PostgreSQL's binary form, so that a
// statement can take any number of values without their being quoted into
// an array literal. Elements may be null.
namespace PostgresArray {

QByteArray text(const QList<std::optional<QByteArray>> &elements);
QByteArray bytea(const QList<std::optional<QByteArray>> &elements);

} // namespace PostgresArray
