#include "platform/linux/PostgresConnectionSettings.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>

#include <libpq-fe.h>

#include <functional>

namespace PostgresConnectionSettings {

namespace {

// Unix sockets and loopback addresses never leave the machine.
bool isLoopback(const QByteArray &host)
{
    if (host.isEmpty() || host.startsWith('/') || host.startsWith('@') || host == "localhost")
        return true;
    const QHostAddress address(QString::fromUtf8(host));
    return !address.isNull() && address.isLoopback();
}

std::variant<QMap<QByteArray, QByteArray>, QString> parsedUri(const QString &uri)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(uri.toUtf8().constData(), &error);
    if (!options) {
        const QString message = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        // libpq quotes the part it could not read, which may be a password
        // the address should not hold: the status would show it.
        if (uri.contains(u'@') || uri.contains(QLatin1StringView("password"), Qt::CaseInsensitive))
            return QStringLiteral("The sync database address is not valid.");
        return QStringLiteral("The sync database address is not valid: ") + message;
    }
    QMap<QByteArray, QByteArray> parameters;
    for (PQconninfoOption *option = options; option->keyword; ++option) {
        if (option->val)
            parameters.insert(option->keyword, option->val);
    }
    PQconninfoFree(options);
    return parameters;
}

} // namespace

Resolution resolve(const QString &uri, const std::optional<QMap<QByteArray, QByteArray>> &serviceSection,
    const std::optional<QByteArray> &password, const std::function<QByteArray(const char *)> &environment)
{
    QMap<QByteArray, QByteArray> parameters;
    QMap<QByteArray, QByteArray> configured;
    if (!uri.isEmpty()) {
        auto parsed = parsedUri(uri);
        if (auto *error = std::get_if<QString>(&parsed))
            return *error;
        parameters = std::get<QMap<QByteArray, QByteArray>>(parsed);
        if (parameters.contains("password"))
            return QStringLiteral("The sync database address holds a password. Remove it and keep the password in "
                                  "the keyring or in ~/.pgpass.");
        configured = parameters;
    } else if (serviceSection) {
        parameters.insert("service", serviceName);
        configured = *serviceSection;
    } else {
        return NoAccount {};
    }
    const QByteArray hosts = configured.value("host", configured.value("hostaddr", environment("PGHOST")));
    const bool namesMode = configured.contains("sslmode") || !environment("PGSSLMODE").isEmpty();
    bool leavesMachine = false;
    for (const QByteArray &host : hosts.split(','))
        leavesMachine = leavesMachine || !isLoopback(host.trimmed());
    if (leavesMachine && !namesMode)
        parameters.insert("sslmode", "verify-full");
    if (password)
        parameters.insert("password", *password);
    parameters.insert("application_name", "Verbatix");
    return parameters;
}

std::optional<QMap<QByteArray, QByteArray>> serviceSectionIn(const QByteArray &fileText, const QByteArray &service)
{
    std::optional<QMap<QByteArray, QByteArray>> section;
    bool inSection = false;
    for (const QByteArray &rawLine : fileText.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            if (inSection)
                break;
            inSection = line == '[' + service + ']';
            if (inSection)
                section.emplace();
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inSection && equals > 0)
            section->insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return section;
}

std::optional<QMap<QByteArray, QByteArray>> serviceSection()
{
    QStringList files;
    const QByteArray userFile = qgetenv("PGSERVICEFILE");
    files << (userFile.isEmpty() ? QDir::homePath() + QStringLiteral("/.pg_service.conf")
                                 : QString::fromLocal8Bit(userFile));
    const QByteArray systemFolder = qgetenv("PGSYSCONFDIR");
    files << (systemFolder.isEmpty() ? QStringLiteral(VERBATIX_LIBPQ_SYSCONFDIR) : QString::fromLocal8Bit(systemFolder))
            + QStringLiteral("/pg_service.conf");
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (auto section = serviceSectionIn(file.readAll(), serviceName))
            return section;
    }
    return std::nullopt;
}

} // namespace PostgresConnectionSettings
