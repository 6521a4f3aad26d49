#include "testsupport/PostgresServer.h"
#include "testsupport/TestTimeScale.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>

#include <libpq-fe.h>

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

int freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// libpq's keyword and value arrays, each ended by a null, over the pairs.
class ConnectionArguments final
{
public:
    explicit ConnectionArguments(const QMap<QByteArray, QByteArray> &parameters)
        : m_parameters(parameters)
    {
        for (auto entry = m_parameters.cbegin(); entry != m_parameters.cend(); ++entry) {
            m_keywords << entry.key().constData();
            m_values << entry.value().constData();
        }
        m_keywords << nullptr;
        m_values << nullptr;
    }
    ConnectionArguments(const ConnectionArguments &) = delete;
    ConnectionArguments &operator=(const ConnectionArguments &) = delete;

    const char *const *keywords() const { return m_keywords.constData(); }
    const char *const *values() const { return m_values.constData(); }

private:
    // The arrays point into these.
    const QMap<QByteArray, QByteArray> m_parameters;
    QList<const char *> m_keywords;
    QList<const char *> m_values;
};

bool isRunning(qint64 pid)
{
    return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// A test that was killed leaves its server's folder behind (the server ends
// with it, the folder cannot). Each folder is named after the process that
// made it; one whose maker and server are both gone is removed.
void removeFoldersOfEndedTests()
{
    const QDir temporary(QDir::tempPath());
    static const QRegularExpression ours(QStringLiteral("^verbatix-postgres-(\\d+)-[A-Za-z0-9]{6}$"));
    for (const QString &name : temporary.entryList(
             {QStringLiteral("verbatix-postgres-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = ours.match(name);
        if (!match.hasMatch() || isRunning(match.captured(1).toLongLong()))
            continue;
        // The server is told to end with its maker but may still be ending.
        QFile serverId(temporary.filePath(name + QStringLiteral("/data/postmaster.pid")));
        if (serverId.open(QIODevice::ReadOnly) && isRunning(serverId.readLine().trimmed().toLongLong()))
            continue;
        QDir(temporary.filePath(name)).removeRecursively();
    }
}

} // namespace

PostgresServer::PostgresServer(const QString &messageLanguage)
    : m_folder(QDir::tempPath() + QStringLiteral("/verbatix-postgres-%1-XXXXXX").arg(getpid()))
    , m_messageLanguage(messageLanguage)
{
    removeFoldersOfEndedTests();
    QString bindir;
    if (!run(QStringLiteral("pg_config"), {QStringLiteral("--bindir")}, &bindir)) {
        m_failure = QStringLiteral("pg_config is not installed (package libpq-dev)");
        return;
    }
    m_bindir = bindir.trimmed();
    if (geteuid() == 0) {
        const passwd *account = getpwnam("postgres");
        if (!account || chown(QFile::encodeName(m_folder.path()).constData(), account->pw_uid, account->pw_gid) != 0) {
            m_failure = QStringLiteral("the postgres account is missing (package postgresql)");
            return;
        }
        m_account = Account {account->pw_uid, account->pw_gid};
    }
    m_port = freeLoopbackPort();
    if (!run(m_bindir + QStringLiteral("/initdb"),
            {QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")), QStringLiteral("-U"),
                QStringLiteral("postgres"), QStringLiteral("--auth-local=trust"),
                QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                QStringLiteral("--no-sync")})) {
        m_failure = QStringLiteral("initdb failed");
        return;
    }
    if (!start()) {
        m_failure = QStringLiteral("the server did not start");
        return;
    }
    for (const char *statement : {"CREATE ROLE alice LOGIN", "CREATE ROLE bob LOGIN", "CREATE DATABASE verbatix",
             "GRANT CREATE ON DATABASE verbatix TO alice, bob"}) {
        const QStringList answer = query(QStringLiteral("postgres"), statement);
        if (!answer.isEmpty() && answer.first().startsWith(QStringLiteral("error: "))) {
            m_failure = answer.first();
            return;
        }
    }
}

PostgresServer::~PostgresServer()
{
    if (m_port)
        stopImmediately();
}

QProcessEnvironment PostgresServer::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!m_messageLanguage.isEmpty())
        environment.insert(QStringLiteral("LANGUAGE"), m_messageLanguage);
    return environment;
}

bool PostgresServer::run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    if (m_account && program.startsWith(m_bindir)) {
        process.start(QStringLiteral("runuser"),
            QStringList {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + arguments);
    } else {
        process.start(program, arguments);
    }
    if (!process.waitForFinished(scaledCeilingMs(60000)))
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PostgresServer::start()
{
    QStringList arguments {QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")), QStringLiteral("-p"),
        QString::number(m_port), QStringLiteral("-k"), m_folder.path(), QStringLiteral("-c"),
        QStringLiteral("listen_addresses=127.0.0.1"), QStringLiteral("-c"), QStringLiteral("fsync=off")};
    // gettext heeds LANGUAGE under any locale but plain C, and C.UTF-8 needs
    // no generated locale.
    if (!m_messageLanguage.isEmpty())
        arguments << QStringLiteral("-c") << QStringLiteral("lc_messages=C.UTF-8");
    const QString log = m_folder.filePath(QStringLiteral("server.log"));
    m_server.setStandardOutputFile(log, QIODevice::Append);
    m_server.setStandardErrorFile(log, QIODevice::Append);
    m_server.setProcessEnvironment(environment());
    // The server runs in the foreground as a child (pg_ctl would detach it),
    // so the kernel can end it with this thread: SIGQUIT is its immediate
    // shutdown, which also ends its own processes. The signal is asked for
    // after the change of account, which clears it, and a parent that died
    // before then is caught by the parent check.
    m_server.setChildProcessModifier([account = m_account, parent = getpid()] {
        if (account && (setgroups(0, nullptr) != 0 || setgid(account->group) != 0 || setuid(account->user) != 0))
            _exit(127);
        if (prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || getppid() != parent)
            _exit(127);
    });
    m_server.start(m_bindir + QStringLiteral("/postgres"), arguments);
    return m_server.waitForStarted(scaledCeilingMs(60000)) && waitUntilReady();
}

bool PostgresServer::waitUntilReady()
{
    const ConnectionArguments arguments(connectionFor(QStringLiteral("postgres")));
    const QDeadlineTimer deadline(scaledCeilingMs(60000));
    while (PQpingParams(arguments.keywords(), arguments.values(), 0) != PQPING_OK) {
        // The wait for the server's end paces the asking.
        if (m_server.state() == QProcess::NotRunning || m_server.waitForFinished(100) || deadline.hasExpired())
            return false;
    }
    return true;
}

bool PostgresServer::stopImmediately()
{
    if (m_server.state() == QProcess::NotRunning)
        return false;
    // SIGQUIT is the server's immediate shutdown: no checkpoint, as after a
    // crash.
    kill(pid_t(m_server.processId()), SIGQUIT);
    return m_server.waitForFinished(scaledCeilingMs(60000));
}

QMap<QByteArray, QByteArray> PostgresServer::connectionOverNetworkFor(const QString &role) const
{
    return {{"host", "127.0.0.1"}, {"port", QByteArray::number(m_port)}, {"dbname", "verbatix"},
        {"user", role.toUtf8()}, {"sslmode", "disable"}};
}

QMap<QByteArray, QByteArray> PostgresServer::connectionFor(const QString &role) const
{
    return {{"host", m_folder.path().toUtf8()}, {"port", QByteArray::number(m_port)},
        {"dbname", role == QStringLiteral("postgres") ? "postgres" : "verbatix"}, {"user", role.toUtf8()}};
}

QStringList PostgresServer::query(const QString &role, const QByteArray &sql) const
{
    QMap<QByteArray, QByteArray> parameters = connectionFor(role);
    if (role == QStringLiteral("postgres") && !sql.startsWith("CREATE DATABASE") && !sql.startsWith("CREATE ROLE"))
        parameters.insert("dbname", "verbatix");
    const ConnectionArguments arguments(parameters);
    PGconn *connection = PQconnectdbParams(arguments.keywords(), arguments.values(), 0);
    QStringList rows;
    if (PQstatus(connection) != CONNECTION_OK) {
        rows << QStringLiteral("error: ") + QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        PQfinish(connection);
        return rows;
    }
    PGresult *result = PQexec(connection, sql.constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        rows << QStringLiteral("error: ") + QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    } else {
        for (int row = 0; row < PQntuples(result); ++row)
            rows << QString::fromUtf8(PQgetvalue(result, row, 0));
    }
    PQclear(result);
    PQfinish(connection);
    return rows;
}
