#include "PrivateSecretService.h"

#include "testsupport/HelperProcess.h"
#include "testsupport/TestTimeScale.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <utility>

namespace {

const int startupLimitMs = scaledCeilingMs(15000);
const int childLimitMs = scaledCeilingMs(120000);
const QString serviceName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");

// A session bus that only this test's processes use: no activation of other
// services, everything allowed between the peers.
QByteArray busConfiguration(const QString &socketPath)
{
    return QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
        .arg(socketPath)
        .toUtf8();
}

} // namespace

PrivateSecretService::PrivateSecretService()
{
    m_startFailure = start();
}

PrivateSecretService::PrivateSecretService(const QProcessEnvironment &desktop)
    : m_desktop(desktop)
{
    m_startFailure = start();
}

QProcessEnvironment PrivateSecretService::environment() const
{
    QProcessEnvironment environment = m_desktop.value_or(QProcessEnvironment::systemEnvironment());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    return environment;
}

PrivateSecretService::~PrivateSecretService()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
    stopHelperProcess(m_keyring);
    stopHelperProcess(m_bus);
}

QString PrivateSecretService::start()
{
    if (!m_root.isValid())
        return QStringLiteral("no temporary folder");
    // Each program and its package.
    const std::pair<const char *, const char *> needed[]
        = {{"dbus-daemon", "dbus-daemon"}, {"gnome-keyring-daemon", "gnome-keyring"}};
    for (const auto &[program, package] : needed) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            m_skipReason = QStringLiteral("%1 is not installed (the package %2; scripts/install-deps installs it)")
                               .arg(QLatin1String(program), QLatin1String(package));
            return m_skipReason;
        }
    }
    if (QString failure = startBus(); !failure.isEmpty())
        return failure;
    return startKeyring();
}

QString PrivateSecretService::startBus()
{
    QStringList arguments {QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
    if (m_desktop) {
        // The standard configuration starts the keyring's prompter on
        // demand, with the desktop's environment.
        m_bus.setProcessEnvironment(*m_desktop);
        arguments << QStringLiteral("--session");
    } else {
        const QString configPath = m_root.filePath(QStringLiteral("bus.conf"));
        QFile config(configPath);
        if (!config.open(QIODevice::WriteOnly)
            || config.write(busConfiguration(m_root.filePath(QStringLiteral("bus")))) < 0)
            return QStringLiteral("cannot write the bus configuration");
        arguments << QStringLiteral("--config-file=") + configPath;
    }
    m_bus.start(QStringLiteral("dbus-daemon"), arguments);
    m_busAddress = readStartupLine(m_bus, startupLimitMs);
    if (m_busAddress.isEmpty())
        return QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(m_bus.readAllStandardError());
    return {};
}

QString PrivateSecretService::startKeyring()
{
    const QString home = m_root.filePath(QStringLiteral("home"));
    const QString runtime = m_root.filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    if (!m_desktop)
        environment.remove(QStringLiteral("DISPLAY"));
    m_keyring.setProcessEnvironment(environment);
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(startupLimitMs))
        return QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
    // --unlock reads the new login keyring's password until end of input.
    m_password = QUuid::createUuid().toByteArray();
    m_keyring.write(m_password);
    m_keyring.waitForBytesWritten(startupLimitMs);
    m_keyring.closeWriteChannel();

    m_connectionName = QStringLiteral("verbatix-private-secret-service-") + QUuid::createUuid().toString();
    QDBusConnection::connectToBus(m_busAddress, m_connectionName);
    // Polled: a rig may start its keyring before it has an event loop.
    QDeadlineTimer deadline(startupLimitMs);
    while (!secretsNameOwned()) {
        if (deadline.hasExpired() || m_keyring.state() == QProcess::NotRunning)
            return QStringLiteral("gnome-keyring-daemon did not offer the Secret Service: ")
                + QString::fromUtf8(m_keyring.readAllStandardError());
        QThread::msleep(20);
    }
    return {};
}

bool PrivateSecretService::secretsNameOwned()
{
    const QDBusConnection bus(m_connectionName);
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

std::optional<QDBusObjectPath> PrivateSecretService::loginCollection() const
{
    QDBusMessage readAlias
        = QDBusMessage::createMethodCall(serviceName, servicePath, serviceInterface, u"ReadAlias"_qs);
    readAlias << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> collection = QDBusConnection(m_connectionName).call(readAlias);
    if (!collection.isValid() || collection.value().path() == QStringLiteral("/"))
        return std::nullopt;
    return collection.value();
}

bool PrivateSecretService::lockLoginCollection() const
{
    const std::optional<QDBusObjectPath> collection = loginCollection();
    if (!collection)
        return false;
    QDBusMessage lock = QDBusMessage::createMethodCall(serviceName, servicePath, serviceInterface, u"Lock"_qs);
    lock << QVariant::fromValue(QList<QDBusObjectPath> {*collection});
    return QDBusConnection(m_connectionName).call(lock).type() == QDBusMessage::ReplyMessage;
}

bool PrivateSecretService::unlockLoginCollection() const
{
    const std::optional<QDBusObjectPath> collection = loginCollection();
    if (!collection)
        return false;
    QDBusConnection bus(m_connectionName);
    // The password travels as a secret of a "plain" session of this
    // connection, through the keyring's own interface for unlocking
    // without a prompt, which is how a login unlocks it.
    QDBusMessage open = QDBusMessage::createMethodCall(serviceName, servicePath, serviceInterface, u"OpenSession"_qs);
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage opened = bus.call(open);
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2)
        return false;
    QDBusArgument secret;
    secret.beginStructure();
    secret << qdbus_cast<QDBusObjectPath>(opened.arguments().at(1)) << QByteArray() << m_password
           << QStringLiteral("text/plain");
    secret.endStructure();
    QDBusMessage unlock = QDBusMessage::createMethodCall(serviceName, servicePath,
        u"org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"_qs, u"UnlockWithMasterPassword"_qs);
    unlock << QVariant::fromValue(*collection) << QVariant::fromValue(secret);
    return bus.call(unlock).type() == QDBusMessage::ReplyMessage;
}

std::optional<QString> PrivateSecretService::runTestInside(const QString &testName) const
{
    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("VERBATIX_TEST_KEYRING_PID"), QString::number(keyringProcessId()));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + testName});
    if (!child.waitForFinished(childLimitMs)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("the child test did not finish");
    }
    const QString output = QString::fromUtf8(child.readAll());
    // A filter that matched nothing also exits with 0.
    const bool passedOne = output.contains(QStringLiteral("[  PASSED  ] 1 test."));
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !passedOne)
        return output;
    return std::nullopt;
}
