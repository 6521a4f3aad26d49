#include "platform/linux/LibsecretSecretStore.h"

#include "PrivateSecretService.h"
#include "testsupport/MissingPackage.h"
#include "testsupport/TestTimeScale.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <future>

#include <csignal>

// libsecret keeps one connection to the session bus for the whole process,
// so each case runs in a child process on a fresh private session: the
// LibsecretSecretStoreTest cases start the session and run the matching
// DISABLED_InPrivateSession case inside it.

namespace {

const QString service = QStringLiteral("com.corvenhale.Verbatix");

void runInPrivateSession(const char *caseName)
{
    const PrivateSecretService session;
    if (!session.skipReason().isEmpty())
        SKIP_FOR_MISSING_PACKAGE() << session.skipReason().toStdString();
    ASSERT_TRUE(session.startFailure().isEmpty())
        << "no Secret Service runs here: " << session.startFailure().toStdString();
    const std::optional<QString> failure
        = session.runTestInside(QStringLiteral("DISABLED_InPrivateSession.") + QLatin1String(caseName));
    EXPECT_FALSE(failure) << failure->toStdString();
}

TEST(LibsecretSecretStoreTest, MissingItemIsNotFound)
{
    runInPrivateSession("MissingItemIsNotFound");
}

TEST(LibsecretSecretStoreTest, KeepsBinaryValuesPerAccount)
{
    runInPrivateSession("KeepsBinaryValuesPerAccount");
}

TEST(LibsecretSecretStoreTest, LockedCollectionFailsInsteadOfLookingEmpty)
{
    runInPrivateSession("LockedCollectionFailsInsteadOfLookingEmpty");
}

TEST(LibsecretSecretStoreTest, ReadsOnAWorkerThread)
{
    runInPrivateSession("ReadsOnAWorkerThread");
}

TEST(LibsecretSecretStoreTest, FindsTheItemTheReadmeCommandStores)
{
    runInPrivateSession("FindsTheItemTheReadmeCommandStores");
}

TEST(LibsecretSecretStoreTest, AKeyringThatStopsAnsweringCostsACallOnlyItsLimit)
{
    runInPrivateSession("AKeyringThatStopsAnsweringCostsACallOnlyItsLimit");
}

TEST(LibsecretSecretStoreTest, NoServiceIsAFailure)
{
    const PrivateSecretService session;
    if (!session.skipReason().isEmpty())
        SKIP_FOR_MISSING_PACKAGE() << session.skipReason().toStdString();
    ASSERT_TRUE(session.startFailure().isEmpty())
        << "no private session bus runs here: " << session.startFailure().toStdString();
    // Run the case on a bus where nothing offers the Secret Service.
    runInPrivateSession("NoServiceIsAFailure");
}

QByteArray readBytes(SecretStore &store, const QString &account)
{
    const SecretStore::ReadResult result = store.read(service, account);
    if (const auto *failure = std::get_if<SecretStore::Failure>(&result))
        ADD_FAILURE() << "read failed: " << failure->message.toStdString();
    const auto *bytes = std::get_if<QByteArray>(&result);
    return bytes ? *bytes : QByteArray("<not found>");
}

// Locks the default collection, as the keyring does when the screen locks.
// Unlocking needs a prompt, which this headless session cannot show.
bool lockDefaultCollection()
{
    const QString name = QStringLiteral("org.freedesktop.secrets");
    const QString path = QStringLiteral("/org/freedesktop/secrets");
    const QString interface = QStringLiteral("org.freedesktop.Secret.Service");
    QDBusConnection bus = QDBusConnection::sessionBus();

    QDBusMessage readAlias = QDBusMessage::createMethodCall(name, path, interface, QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> collection = bus.call(readAlias);
    if (!collection.isValid() || collection.value().path() == QStringLiteral("/"))
        return false;

    QDBusMessage lock = QDBusMessage::createMethodCall(name, path, interface, QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath> {collection.value()});
    return bus.call(lock).type() == QDBusMessage::ReplyMessage;
}

TEST(DISABLED_InPrivateSession, MissingItemIsNotFound)
{
    LibsecretSecretStore store;
    EXPECT_TRUE(std::holds_alternative<SecretStore::NotFound>(store.read(service, QStringLiteral("never"))));
    EXPECT_FALSE(store.remove(service, QStringLiteral("never")));
}

TEST(DISABLED_InPrivateSession, KeepsBinaryValuesPerAccount)
{
    LibsecretSecretStore store;
    const QByteArray binary("\x00\xff\x01 key\n", 7);
    ASSERT_FALSE(store.write(service, QStringLiteral("a"), binary));
    ASSERT_FALSE(store.write(service, QStringLiteral("b"), "other"));
    EXPECT_EQ(readBytes(store, QStringLiteral("a")), binary);

    ASSERT_FALSE(store.write(service, QStringLiteral("a"), "replaced"));
    EXPECT_EQ(readBytes(store, QStringLiteral("a")), QByteArray("replaced"));
    EXPECT_EQ(readBytes(store, QStringLiteral("b")), QByteArray("other"));
    EXPECT_TRUE(std::holds_alternative<SecretStore::NotFound>(store.read(QStringLiteral("elsewhere"), "a")));

    ASSERT_FALSE(store.remove(service, QStringLiteral("a")));
    EXPECT_TRUE(std::holds_alternative<SecretStore::NotFound>(store.read(service, QStringLiteral("a"))));
    EXPECT_EQ(readBytes(store, QStringLiteral("b")), QByteArray("other"));
}

// Nothing is asked of the user: every operation on a locked collection says
// so, a missing item included (it may be behind the lock).
TEST(DISABLED_InPrivateSession, LockedCollectionFailsInsteadOfLookingEmpty)
{
    LibsecretSecretStore store;
    ASSERT_FALSE(store.write(service, QStringLiteral("key"), "secret"));
    ASSERT_TRUE(lockDefaultCollection());

    const SecretStore::ReadResult read = store.read(service, QStringLiteral("key"));
    ASSERT_TRUE(std::holds_alternative<SecretStore::Failure>(read));
    EXPECT_TRUE(std::get<SecretStore::Failure>(read).locked);
    for (const QString &account : {QStringLiteral("key"), QStringLiteral("new key")}) {
        const std::optional<SecretStore::Failure> written = store.write(service, account, "new");
        ASSERT_TRUE(written) << account.toStdString();
        EXPECT_TRUE(written->locked) << account.toStdString();
    }
    const std::optional<SecretStore::Failure> removed = store.remove(service, QStringLiteral("key"));
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->locked);
}

// The clipboard history reads its key on a worker thread. Qt gives such a
// thread a GLib main context that nothing iterates and drops with the thread:
// whatever GDBus leaves for that context after a read must not be lost.
TEST(DISABLED_InPrivateSession, ReadsOnAWorkerThread)
{
    LibsecretSecretStore store;
    ASSERT_FALSE(store.write(service, QStringLiteral("key"), "secret"));
    QThreadPool pool;
    EXPECT_EQ(QtConcurrent::run(&pool, [&store] { return readBytes(store, QStringLiteral("key")); }).result(),
        QByteArray("secret"));
}

// The README's command, as written: secret-tool files the item under its own
// schema, and it is found by its attributes all the same.
TEST(DISABLED_InPrivateSession, FindsTheItemTheReadmeCommandStores)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
        {QStringLiteral("store"), QStringLiteral("--label=Verbatix sync"), QStringLiteral("service"),
            QStringLiteral("com.corvenhale.Verbatix"), QStringLiteral("account"),
            QStringLiteral("syncDatabasePassword")});
    ASSERT_TRUE(tool.waitForStarted()) << "secret-tool is not installed (scripts/install-deps installs it)";
    tool.write("pässword 1");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(scaledCeilingMs(60000)));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    LibsecretSecretStore store;
    EXPECT_EQ(readBytes(store, QStringLiteral("syncDatabasePassword")), QByteArray("pässword 1"));
    EXPECT_TRUE(std::holds_alternative<SecretStore::NotFound>(store.read(service, QStringLiteral("other"))));
    ASSERT_FALSE(store.remove(service, QStringLiteral("syncDatabasePassword")));
    EXPECT_TRUE(
        std::holds_alternative<SecretStore::NotFound>(store.read(service, QStringLiteral("syncDatabasePassword"))));
}

// A keyring that stops answering (stopped here; a prompt nobody answers
// looks the same to us) holds a call for its time limit at most, and
// abandoning the calls ends one under way at once.
TEST(DISABLED_InPrivateSession, AKeyringThatStopsAnsweringCostsACallOnlyItsLimit)
{
    // The setup's write is not what is measured: a keyring that syncs its
    // file to a busy disk may take longer than a call's limit to answer it.
    LibsecretSecretStore patient(std::chrono::minutes(10));
    ASSERT_FALSE(patient.write(service, QStringLiteral("key"), "secret"));
    LibsecretSecretStore store;
    const pid_t keyring = pid_t(qEnvironmentVariableIntValue("VERBATIX_TEST_KEYRING_PID"));
    ASSERT_GT(keyring, 0);
    ASSERT_EQ(::kill(keyring, SIGSTOP), 0);
    const auto resume = qScopeGuard([keyring] { ::kill(keyring, SIGCONT); });

    QElapsedTimer clock;
    clock.start();
    const SecretStore::ReadResult timedOut = store.read(service, QStringLiteral("key"));
    ASSERT_TRUE(std::holds_alternative<SecretStore::Failure>(timedOut));
    const QString timedOutMessage = std::get<SecretStore::Failure>(timedOut).message;
    EXPECT_TRUE(timedOutMessage.contains(QStringLiteral("did not answer"))) << timedOutMessage.toStdString();
    EXPECT_LT(clock.elapsed(), scaledCeilingMs(20000));

    std::future<SecretStore::ReadResult> waiting
        = std::async(std::launch::async, [&patient] { return patient.read(service, QStringLiteral("key")); });
    ASSERT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    patient.abandonCalls();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const SecretStore::ReadResult abandoned = waiting.get();
    ASSERT_TRUE(std::holds_alternative<SecretStore::Failure>(abandoned));
    EXPECT_TRUE(std::get<SecretStore::Failure>(abandoned).message.contains(QStringLiteral("abandoned")));
    // Every later call, of any instance, fails at once.
    EXPECT_TRUE(std::holds_alternative<SecretStore::Failure>(store.read(service, QStringLiteral("key"))));
}

TEST(DISABLED_InPrivateSession, NoServiceIsAFailure)
{
    // Ask under a bus name nobody owns: the service cannot be reached.
    qputenv("SECRET_SERVICE_BUS_NAME", "com.corvenhale.Verbatix.NoSecretService");
    LibsecretSecretStore store;
    EXPECT_TRUE(std::holds_alternative<SecretStore::Failure>(store.read(service, QStringLiteral("key"))));
    EXPECT_TRUE(store.write(service, QStringLiteral("key"), "secret"));
    EXPECT_TRUE(store.remove(service, QStringLiteral("key")));
}

} // namespace
