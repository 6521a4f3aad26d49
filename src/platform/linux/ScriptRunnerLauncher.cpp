#include "platform/linux/ScriptRunnerLauncher.h"

#include "base/SideThread.h"
#include "scriptprotocol/JSRunnerProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QPointer>
#include <QThread>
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

// Moves a runner that waits on the side thread back to the thread that uses
// it. Only the thread it lives on may move it.
void bringHome(QProcess *runner, QThread *home)
{
    if (runner->thread() == home)
        return;
    QMetaObject::invokeMethod(
        runner, [runner, home] { runner->moveToThread(home); }, Qt::BlockingQueuedConnection);
}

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
    std::unique_ptr<QProcess> process(takeSpare());
    if (!process)
        process = startRunner();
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
    if (!m_spare || m_spareProcessId == 0)
        return std::nullopt;
    return m_spareProcessId;
}

void ScriptRunnerLauncher::stopAllRunners()
{
    quitHasStoppedRunners = true;
    const QList<QPointer<QProcess>> runners = std::exchange(liveRunners(), {});
    for (const QPointer<QProcess> &runner : runners) {
        if (runner)
            bringHome(runner, QCoreApplication::instance()->thread());
    }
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
    m_spareProcessId = m_spare->processId();
    const quint64 serial = ++m_spareSerial;
    // Runs on the side thread; the announcement is left in place for the
    // connection that takes the spare.
    connect(m_spare, &QProcess::readyReadStandardOutput, m_spare, [this, spare = m_spare, serial] {
        const QByteArray announcement = spare->peek(JSRunnerProtocol::frameHeaderBytes);
        if (announcement.size() == JSRunnerProtocol::frameHeaderBytes
            && JSRunnerProtocol::frameLength(announcement.constData()) == 0)
            QMetaObject::invokeMethod(
                this, [this, serial] { markSpareReady(serial); }, Qt::QueuedConnection);
    });
    // A spare that cannot start or dies is dropped and not replaced until
    // the next run, so a broken runner is not restarted in a loop.
    const auto dropIfStill = [this, serial] {
        if (serial == m_spareSerial)
            dropSpare();
    };
    connect(m_spare, &QProcess::finished, this, dropIfStill);
    connect(m_spare, &QProcess::errorOccurred, this, dropIfStill);
    m_spare->moveToThread(SideThread::acquire()->thread());
}

void ScriptRunnerLauncher::markSpareReady(quint64 serial)
{
    if (!m_spare || serial != m_spareSerial || m_spareReady)
        return;
    m_spareReady = true;
    emit spareReady();
}

QProcess *ScriptRunnerLauncher::takeSpare()
{
    if (!m_spare)
        return nullptr;
    QProcess *spare = std::exchange(m_spare, nullptr);
    m_spareReady = false;
    m_spareProcessId = 0;
    bringHome(spare, thread());
    // After the move, so that no signal of the side thread's is half sent;
    // news it queued before is told apart by its serial.
    spare->disconnect(this);
    spare->disconnect(spare);
    SideThread::release();
    return spare;
}

void ScriptRunnerLauncher::dropSpare()
{
    QProcess *spare = takeSpare();
    if (!spare)
        return;
    // This may run inside one of the spare's own signals.
    if (spare->state() == QProcess::NotRunning)
        spare->deleteLater();
    else
        discard(std::unique_ptr<QProcess>(spare));
}
