#include "platform/linux/ScriptRunnerLauncher.h"
#include "platform/linux/LinuxScriptServiceConnection.h"

#include "MainLoopDescriptors.h"
#include "testsupport/ChildProcesses.h"
#include "testsupport/EventLoopWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString runnerName = QStringLiteral("VerbatixJSRunner");

QString runScript(const ScriptServiceConnector &connector, const QString &script)
{
    const std::unique_ptr<ScriptServiceConnection> connection = connector();
    std::optional<QString> result;
    QObject::connect(connection.get(), &ScriptServiceConnection::replied,
        [&](const ScriptServiceReply &reply) { result = reply.result; });
    QObject::connect(connection.get(), &ScriptServiceConnection::failed,
        [&](const ScriptServiceFailure &failure) { result = failure.detail; });
    connection->send({script, {}, {}});
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    connection->invalidate();
    return result.value_or(QString());
}

bool isConfined(qint64 processId)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(processId));
    return status.open(QIODevice::ReadOnly) && status.readAll().contains("Seccomp:\t2");
}

TEST(ScriptRunnerLauncherTest, KeepsOneConfinedSpareThatServesExactlyOneRun)
{
    auto launcher = std::make_shared<ScriptRunnerLauncher>(ScriptRunnerLauncher::defaultRunnerPath());
    ScriptServiceConnector connector = LinuxScriptServiceConnection::connector(launcher);
    EXPECT_FALSE(launcher->spareProcessId().has_value()) << "no runner before the first run";

    EXPECT_EQ(runScript(connector, QStringLiteral("globalThis.mark = 1; 'first'")), QStringLiteral("first"));
    ASSERT_TRUE(waitUntil([&] { return launcher->isSpareReady(); }));
    const qint64 spare = *launcher->spareProcessId();
    EXPECT_TRUE(isConfined(spare));

    EXPECT_EQ(runScript(connector, QStringLiteral("typeof mark")), QStringLiteral("undefined"));
    EXPECT_TRUE(waitUntil([&] { return !childProcesses(runnerName).contains(spare); }))
        << "the spare served one run and is gone";
    ASSERT_TRUE(waitUntil([&] { return launcher->isSpareReady(); }));
    EXPECT_NE(*launcher->spareProcessId(), spare);

    connector = nullptr;
    launcher.reset();
    EXPECT_TRUE(waitUntil([] { return childProcesses(runnerName).isEmpty(); }));
}

// The main loop turns for every key typed: a spare waiting for the next run
// adds nothing to what it polls (the test above shows that it serves).
TEST(ScriptRunnerLauncherTest, TheWaitingSpareAddsNothingToTheMainLoop)
{
    auto launcher = std::make_shared<ScriptRunnerLauncher>(ScriptRunnerLauncher::defaultRunnerPath());
    const ScriptServiceConnector connector = LinuxScriptServiceConnection::connector(launcher);
    const QSet<int> before = mainLoopDescriptors();
    ASSERT_FALSE(before.isEmpty()) << "the main loop does not run on GLib's default context";

    EXPECT_EQ(runScript(connector, QStringLiteral("'first'")), QStringLiteral("first"));
    ASSERT_TRUE(waitUntil([&] { return launcher->isSpareReady(); }));
    EXPECT_EQ(mainLoopDescriptors(), before);
}

// A runner discarded while it runs is killed and deleted once it has ended;
// the application object keeps it until then, so that one the program's end
// overtakes is still destroyed with the application rather than lost.
TEST(ScriptRunnerLauncherTest, ADiscardedRunnerIsTheApplicationsUntilItHasEnded)
{
    std::unique_ptr<QProcess> runner
        = ScriptRunnerLauncher(ScriptRunnerLauncher::defaultRunnerPath(), ScriptRunnerLauncher::Spare::None).take();
    ASSERT_TRUE(runner->waitForStarted());
    const QPointer<QProcess> discarded = runner.get();
    ScriptRunnerLauncher::discard(std::move(runner));
    EXPECT_EQ(discarded->parent(), QCoreApplication::instance());
    EXPECT_TRUE(waitUntil([&] { return discarded.isNull(); }));
}

TEST(ScriptRunnerLauncherTest, PassesTheUsersZoneAndDateLocaleOnly)
{
    QProcessEnvironment application;
    for (const auto &[name, value] : {std::pair {"USER", "ada"}, {"LANG", "de_DE.UTF-8"}, {"LC_TIME", "fr_FR.UTF-8"},
             {"LC_ALL", "de_AT.UTF-8"}, {"LOCPATH", "/opt/locales"}, {"HOME", "/home/ada"}, {"TOKEN", "secret"}})
        application.insert(QString::fromLatin1(name), QString::fromLatin1(value));

    QProcessEnvironment passed = ScriptRunnerLauncher::runnerEnvironment(application);
    // Without TZ, the zone the system is set to.
    EXPECT_EQ(passed.value(QStringLiteral("TZ")), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    passed.remove(QStringLiteral("TZ"));
    QStringList variables = passed.toStringList();
    variables.sort();
    EXPECT_EQ(variables,
        (QStringList {QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LC_ALL=de_AT.UTF-8"),
            QStringLiteral("LC_TIME=fr_FR.UTF-8"), QStringLiteral("LOCPATH=/opt/locales"),
            QStringLiteral("USER=ada")}));

    application.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(
        ScriptRunnerLauncher::runnerEnvironment(application).value(QStringLiteral("TZ")), QStringLiteral("Asia/Tokyo"));
}

} // namespace
