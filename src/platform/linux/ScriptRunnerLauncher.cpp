#include "platform/linux/ScriptRunnerLauncher.h"

#include "scriptprotocol/JSRunnerProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QPointer>
#include <QTimeZone>

#include <utility>

namespace {

// getEnv() offers USER and LANG to scripts; the date locale follows LC_ALL,
// LC_TIME or LANG, found where LOCPATH says when it is set.
constexpr const char *passedVariables[] = {"USER", "LANG", "LC_ALL", "LC_TIME", "LOCPATH"};

// How long the runners have at quit to end on a polite request before they
// are killed: a runner ends at once unless a script is busy.
constexpr int politeEndMs = 200;
// A killed runner is gone within milliseconds; the wait only collects it.
constexpr int killedEndMs = 1000;

// Every runner of this process that has not been destroyed, for the quit.
QList<QPointer<QProcess>> &liveRunners()
{
    static QList<QPointer<QProcess>> runners;
    return runners;
}

bool quitHasStoppedRunners = false;

} // namespace

ScriptRunnerLauncher::ScriptRunnerLauncher(QString runnerPath, Spare spare, QObject *parent)
    : QObject(parent)
    , m_runnerPath(std::move(runnerPath))
    , m_sparePolicy(spare)
{ }

ScriptRunnerLauncher::~ScriptRunnerLauncher()
{
    dropSpare();
}

QString ScriptRunnerLauncher::defaultRunnerPath()
{
    const QString overridden = qEnvironmentVariable("VERBATIX_JSRUNNER_PATH");
    if (!overridden.isEmpty())
        return overridden;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/VerbatixJSRunner");
}

QProcessEnvironment ScriptRunnerLauncher::runnerEnvironment(const QProcessEnvironment &application)
{
    QProcessEnvironment environment;
    for (const char *name : passedVariables) {
        const QString key = QString::fromLatin1(name);
        if (application.contains(key))
            environment.insert(key, application.value(key));
    }
    // Without TZ the runner would still find the system's zone, but from
    // inside its sandbox; the application's view is the one the user sees.
    const QString timeZone = application.value(QStringLiteral("TZ"));
    environment.insert(
        QStringLiteral("TZ"), timeZone.isEmpty() ? QString::fromUtf8(QTimeZone::systemTimeZoneId()) : timeZone);
    return environment;
}

std::unique_ptr<QProcess> ScriptRunnerLauncher::take()
{
    std::unique_ptr<QProcess> process;
    if (m_spare) {
        m_spare->disconnect(this);
        m_spare->setParent(nullptr);
        process.reset(m_spare);
        m_spare = nullptr;
        m_spareReady = false;
    } else {
        process = startRunner();
    }
    // The next spare starts once this runner has ended: starting a process
    // costs the main thread a moment that would otherwise delay this run.
    if (m_sparePolicy == Spare::Kept)
        connect(process.get(), &QProcess::finished, this, &ScriptRunnerLauncher::startSpare);
    return process;
}

void ScriptRunnerLauncher::discard(std::unique_ptr<QProcess> process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    // Destroying a running QProcess would block until it exits. The
    // application object keeps it meanwhile, so that one whose end the
    // program's own end overtakes is still destroyed with the application.
    QProcess *running = process.release();
    running->setParent(QCoreApplication::instance());
    QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    running->kill();
}

std::optional<qint64> ScriptRunnerLauncher::spareProcessId() const
{
    if (!m_spare || m_spare->processId() == 0)
        return std::nullopt;
    return m_spare->processId();
}

void ScriptRunnerLauncher::stopAllRunners()
{
    quitHasStoppedRunners = true;
    const QList<QPointer<QProcess>> runners = std::exchange(liveRunners(), {});
    const auto stillRunning = [](const QPointer<QProcess> &runner) {
        return runner && runner->state() != QProcess::NotRunning;
    };
    for (const QPointer<QProcess> &runner : runners) {
        if (stillRunning(runner))
            runner->terminate();
    }
    // Each runner's end is handled as it comes, which may delete others.
    const QDeadlineTimer politeEnd(politeEndMs);
    for (const QPointer<QProcess> &runner : runners) {
        if (stillRunning(runner) && !runner->waitForFinished(int(politeEnd.remainingTime())) && stillRunning(runner))
            runner->kill();
    }
    for (const QPointer<QProcess> &runner : runners) {
        if (stillRunning(runner))
            runner->waitForFinished(killedEndMs);
    }
}

std::unique_ptr<QProcess> ScriptRunnerLauncher::startRunner() const
{
    // At quit every runner ends before the objects that own them, so that
    // none is left running or destroyed while it runs.
    static const bool stopsAtQuit = QObject::connect(
        QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &ScriptRunnerLauncher::stopAllRunners);
    Q_UNUSED(stopsAtQuit);
    auto process = std::make_unique<QProcess>();
    process->setProgram(m_runnerPath);
    process->setProcessEnvironment(runnerEnvironment(QProcessEnvironment::systemEnvironment()));
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    liveRunners().removeAll(nullptr);
    liveRunners().append(process.get());
    return process;
}

void ScriptRunnerLauncher::startSpare()
{
    // The runners stopped at quit end one by one, each a cue for a spare.
    if (m_spare || quitHasStoppedRunners)
        return;
    m_spare = startRunner().release();
    m_spare->setParent(this);
    connect(m_spare, &QProcess::readyReadStandardOutput, this, &ScriptRunnerLauncher::checkSpareReady);
    // A spare that cannot start or dies is dropped and not replaced until
    // the next run, so a broken runner is not restarted in a loop.
    connect(m_spare, &QProcess::finished, this, &ScriptRunnerLauncher::dropSpare);
    connect(m_spare, &QProcess::errorOccurred, this, &ScriptRunnerLauncher::dropSpare);
}

void ScriptRunnerLauncher::checkSpareReady()
{
    // Left in place: the connection that takes the spare reads it again.
    const QByteArray announcement = m_spare->peek(JSRunnerProtocol::frameHeaderBytes);
    if (m_spareReady || announcement.size() < JSRunnerProtocol::frameHeaderBytes)
        return;
    m_spareReady = JSRunnerProtocol::frameLength(announcement.constData()) == 0;
    if (m_spareReady)
        emit spareReady();
}

void ScriptRunnerLauncher::dropSpare()
{
    if (!m_spare)
        return;
    QProcess *spare = std::exchange(m_spare, nullptr);
    m_spareReady = false;
    spare->disconnect(this);
    spare->setParent(nullptr);
    // This may run inside one of the spare's own signals.
    if (spare->state() == QProcess::NotRunning)
        spare->deleteLater();
    else
        discard(std::unique_ptr<QProcess>(spare));
}
