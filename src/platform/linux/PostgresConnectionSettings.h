#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// Where the sync database is and how to reach it safely, from the user's own
// configuration: a libpq connection URI under the user-defaults key
// "syncDatabaseURI", else the libpq service "verbatix" in a service file.
namespace PostgresConnectionSettings {

inline constexpr auto uriKey = "syncDatabaseURI";
inline constexpr auto serviceName = "verbatix";
// The secret-store account of the password, under the application's service.
inline constexpr auto passwordAccount = "syncDatabasePassword";

struct NoAccount
{ };

// libpq keyword/value pairs, or no account configured, or why the
// configuration cannot be used.
using Resolution = std::variant<QMap<QByteArray, QByteArray>, NoAccount, QString>;

// `uri` is the user-defaults value (empty when absent); `serviceSection` the
// keys of the service's section when a service file defines it; `password`
// the one from the secret store, if any; `environment` reads PGHOST and
// PGSSLMODE. A URI that holds a password is refused: it would sit in a plain
// settings file. A host reached over the network gets sslmode=verify-full
// unless the configuration names a mode.
Resolution resolve(const QString &uri, const std::optional<QMap<QByteArray, QByteArray>> &serviceSection,
    const std::optional<QByteArray> &password, const std::function<QByteArray(const char *)> &environment);

// The keys of the "verbatix" section of the first service file that defines
// it: $PGSERVICEFILE or ~/.pg_service.conf, then $PGSYSCONFDIR (or libpq's
// built-in folder)/pg_service.conf. None when no file defines it.
std::optional<QMap<QByteArray, QByteArray>> serviceSection();

// The section of one service file's text, as libpq reads the file.
std::optional<QMap<QByteArray, QByteArray>> serviceSectionIn(const QByteArray &fileText, const QByteArray &service);

} // namespace PostgresConnectionSettings
