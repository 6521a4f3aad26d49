#include "scriptprotocol/JSRunnerProtocol.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TestTimeScale.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

// The real VerbatixJSRunner and the sandbox probe, run as processes.

namespace {

struct Finished
{
    QProcess::ExitStatus status;
    int code;
    QByteArray output;
};

QString programFromEnvironment(const char *variable)
{
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        ADD_FAILURE() << variable << " is not set; run the suite through ctest";
    return path;
}

Finished run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(scaledCeilingMs(30000)));
    return {process.exitStatus(), process.exitCode(), process.readAllStandardOutput()};
}

QByteArray frame(const QByteArray &json)
{
    return JSRunnerProtocol::frameHeader(quint32(json.size())) + json;
}

Finished runRunner(
    const QByteArray &input, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    return run(programFromEnvironment("VERBATIX_JSRUNNER_PATH"), {}, input, environment);
}

const QByteArray readyFrame = JSRunnerProtocol::frameHeader(0);

// The body of the reply frame that follows the runner's ready frame.
QByteArray replyBody(const Finished &finished)
{
    EXPECT_TRUE(finished.output.startsWith(readyFrame));
    const QByteArray reply = finished.output.mid(readyFrame.size());
    EXPECT_GE(reply.size(), JSRunnerProtocol::frameHeaderBytes);
    const QByteArray body = reply.mid(JSRunnerProtocol::frameHeaderBytes);
    EXPECT_EQ(JSRunnerProtocol::frameLength(reply.constData()), quint32(body.size()));
    return body;
}

QByteArray request(const QByteArray &script)
{
    return frame(R"({"script":")" + script + R"(","context":{},"clipboardContents":""})");
}

QProcessEnvironment environmentOf(const QStringList &assignments)
{
    QProcessEnvironment environment;
    for (const QString &assignment : assignments)
        environment.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    return environment;
}

TEST(RunnerProcessTest, AnswersOneRequestWithOneReplyFrame)
{
    const Finished finished
        = runRunner(frame(R"x({"script":"name + getClipboard()","context":{"name":"Ada"},"clipboardContents":"!"})x"));

    EXPECT_EQ(finished.status, QProcess::NormalExit);
    EXPECT_EQ(finished.code, 0);
    const QByteArray body = replyBody(finished);
    EXPECT_TRUE(body.contains(R"x("result":"Ada!")x")) << body.constData();
}

struct UserCase
{
    const char *name;
    QStringList environment;
    QByteArray expected;
};

class RunnerUserEnvironmentTest : public ::testing::TestWithParam<UserCase>
{ };

// The script's own Date and Intl use the user's time zone and date locale and
// agree with the date globals and the date helpers.
TEST_P(RunnerUserEnvironmentTest, DateAndIntlFollowTheUsersZoneAndLocale)
{
    const QByteArray script = "const d = new Date(now * 1000);"
                              "const options = Intl.DateTimeFormat().resolvedOptions();"
                              "[d.getHours() === hour && d.getDate() === day && d.getMonth() + 1 === month,"
                              " getDate() === new Date().toLocaleDateString(undefined, {dateStyle: 'long'}),"
                              " options.timeZone, options.locale, new Date(0).toLocaleString()].join('|')";
    QStringList environment = GetParam().environment;
    environment << QStringLiteral("LOCPATH=") + qEnvironmentVariable("VERBATIX_TEST_LOCALES");

    const QByteArray body = replyBody(runRunner(request(script), environmentOf(environment)));

    EXPECT_TRUE(body.contains(R"("result":")" + GetParam().expected + '"')) << body.constData();
}

INSTANTIATE_TEST_SUITE_P(Users, RunnerUserEnvironmentTest,
    ::testing::Values(UserCase {"TokyoGerman", {QStringLiteral("TZ=Asia/Tokyo"), QStringLiteral("LANG=de_DE.UTF-8")},
                          "true|true|Asia/Tokyo|de-DE|1.1.1970, 09:00:00"},
        UserCase {"NewYorkFrenchDates",
            {QStringLiteral("TZ=America/New_York"), QStringLiteral("LANG=de_DE.UTF-8"),
                QStringLiteral("LC_TIME=fr_FR.UTF-8")},
            "true|true|America/New_York|fr-FR|31/12/1969 19:00:00"},
        UserCase {"PosixLocale", {QStringLiteral("TZ=UTC"), QStringLiteral("LANG=C.UTF-8")},
            "true|true|UTC|en-US|1/1/1970, 12:00:00 AM"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RunnerProcessTest, OffersNoWebAssembly)
{
    EXPECT_TRUE(replyBody(runRunner(request("typeof WebAssembly"))).contains(R"("result":"undefined")"));
}

TEST(RunnerProcessTest, AnswersWhateverItsEnvironment)
{
    const QStringList environments[] = {{}, {QStringLiteral("UNRELATED=1")},
        {QStringLiteral("USER=ada"), QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("TZ=Asia/Tokyo")}};
    for (const QStringList &assignments : environments) {
        const Finished finished = runRunner(
            frame(R"x({"script":"[getEnv('USER'), getEnv('LANG')].join()","context":{},"clipboardContents":""})x"),
            environmentOf(assignments));
        EXPECT_EQ(finished.status, QProcess::NormalExit) << qPrintable(assignments.join(u' '));
        EXPECT_EQ(finished.code, 0) << qPrintable(assignments.join(u' '));
    }
}

TEST(RunnerProcessTest, EndsWithoutAReplyOnABadRequest)
{
    const QByteArray unfinishedBody = JSRunnerProtocol::frameHeader(100) + "{\"script\":";
    const QByteArray oversized = JSRunnerProtocol::frameHeader(JSRunnerProtocol::maxMessageBytes + 1) + "{}";
    for (const QByteArray &input : {frame("not json"), unfinishedBody, oversized, QByteArray("\0\0", 2),
             frame(R"({"script":"1","context":{"a":{"x":1}},"clipboardContents":""})")}) {
        const Finished finished = runRunner(input);
        EXPECT_EQ(finished.status, QProcess::NormalExit);
        EXPECT_NE(finished.code, 0);
        EXPECT_EQ(finished.output, readyFrame);
    }
}

// Its processor-time limit ends a script that never ends with a reply that
// says so (the signal stands for the limit, which takes ten seconds of work).
TEST(RunnerProcessTest, AnswersItsProcessorTimeLimitInWords)
{
    QProcess runner;
    runner.start(programFromEnvironment("VERBATIX_JSRUNNER_PATH"), {});
    QByteArray output;
    ASSERT_TRUE(waitUntil([&] {
        output += runner.readAllStandardOutput();
        return output.size() >= readyFrame.size();
    }));
    runner.write(request("while (true) {}"));
    ::kill(pid_t(runner.processId()), SIGXCPU);
    ASSERT_TRUE(runner.waitForFinished(scaledCeilingMs(30000)));
    output += runner.readAllStandardOutput();

    const QByteArray body = replyBody({runner.exitStatus(), runner.exitCode(), output});
    EXPECT_TRUE(body.contains("The script used up the processor time it may take (10 seconds)")) << body.constData();
    EXPECT_EQ(runner.exitCode(), 5);
}

// Under the memory ceiling the engine refuses a buffer or a string it cannot
// get with an exception; the reply gives the runner's own sentence for it.
TEST(RunnerProcessTest, AnswersMemoryBombsWithItsOwnSentence)
{
    for (const QByteArray &bomb : {
             QByteArray("new Uint8Array(2 ** 31).length"),
             QByteArray("new ArrayBuffer(1.5 * 2 ** 30).byteLength"),
             QByteArray("const kept = []; for (;;) kept.push(new Float64Array(2 ** 20)); 0"),
             QByteArray("let s = 'x'; for (;;) s += s;"),
         }) {
        const QByteArray body = replyBody(runRunner(request(bomb)));
        EXPECT_TRUE(body.contains("The script ran out of memory (it may use up to 1024 MiB)"))
            << bomb.constData() << ": " << body.constData();
    }
}

TEST(RunnerProcessTest, EvaluatesOnlyOnceConfined)
{
    QProcess runner;
    runner.start(programFromEnvironment("VERBATIX_JSRUNNER_PATH"), {});
    ASSERT_TRUE(runner.waitForStarted());
    runner.write(frame(R"({"script":"while (true) {}","context":{},"clipboardContents":""})"));
    QByteArray status;
    // The filter is in place before the request is read, so it is there by
    // the time the script spins.
    const bool confined = waitUntil([&] {
        QFile file(QStringLiteral("/proc/%1/status").arg(runner.processId()));
        status = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return status.contains("Seccomp:\t2");
    });
    runner.kill();
    runner.waitForFinished();
    EXPECT_TRUE(confined) << status.constData();
    EXPECT_TRUE(status.contains("NoNewPrivs:\t1"));
}

class SandboxProbeTest : public ::testing::Test
{
protected:
    Finished probe(const QString &action, const QString &path = {})
    {
        return run(programFromEnvironment("VERBATIX_SANDBOX_PROBE"), {action, path});
    }

    QTemporaryDir folder;
};

TEST_F(SandboxProbeTest, KillsTheProcessOnAnyForbiddenCall)
{
    const QString existing = folder.filePath(QStringLiteral("existing.txt"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    const QString created = folder.filePath(QStringLiteral("created.txt"));

    const std::pair<QString, QString> forbidden[] = {
        {QStringLiteral("inet-socket"), {}},
        {QStringLiteral("unix-socket"), {}},
        {QStringLiteral("create-file"), created},
        {QStringLiteral("write-file"), existing},
        {QStringLiteral("remove-file"), existing},
        {QStringLiteral("fork"), {}},
        {QStringLiteral("exec"), {}},
    };
    for (const auto &[action, path] : forbidden) {
        const Finished finished = probe(action, path);
        EXPECT_EQ(finished.status, QProcess::CrashExit) << qPrintable(action) << " went through";
    }
    EXPECT_FALSE(QFile::exists(created));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "kept");
}

TEST_F(SandboxProbeTest, KeepsOnlyUserLangAndTimeZoneInTheEnvironment)
{
    const Finished finished
        = run(programFromEnvironment("VERBATIX_SANDBOX_PROBE"), {QStringLiteral("print-environment")}, {},
            environmentOf({QStringLiteral("USER=ada"), QStringLiteral("LANG=C.UTF-8"), QStringLiteral("TOKEN=secret"),
                QStringLiteral("PATH=/bin"), QStringLiteral("TZ=Asia/Tokyo"), QStringLiteral("LC_TIME=de_DE.UTF-8")}));

    EXPECT_EQ(finished.code, 0);
    QStringList variables = QString::fromUtf8(finished.output).split(u'\n', Qt::SkipEmptyParts);
    variables.sort();
    EXPECT_EQ(variables,
        (QStringList {QStringLiteral("LANG=C.UTF-8"), QStringLiteral("TZ=Asia/Tokyo"), QStringLiteral("USER=ada")}));
}

TEST_F(SandboxProbeTest, AllowsReadingAndThreads)
{
    for (const auto &[action, path] : {std::pair {QStringLiteral("read-file"), QStringLiteral("/etc/hostname")},
             std::pair {QStringLiteral("thread"), QString()}}) {
        const Finished finished = probe(action, path);
        EXPECT_EQ(finished.status, QProcess::NormalExit) << qPrintable(action);
        EXPECT_EQ(finished.code, 0) << qPrintable(action);
    }
}

} // namespace
