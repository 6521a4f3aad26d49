// The program's quit beside a locked keyring, as after an automatic login,
// with another program's copy waiting in memory for the keyring: the time
// from SIGTERM, from the loss of its X display, and from SIGTERM while the
// keyring answers nothing at all, to the program's own end of its quit
// (target 2 s each). Each run is a fresh display, keyring and program.

#include "GeneratedLibrary.h"
#include "PrivateSecretService.h"
#include "e2e/ProgramFolders.h"
#include "e2e/clipboard/QuitEnding.h"
#include "storage/PersistenceService.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/HelperProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>
#include <memory>

namespace {

using namespace std::chrono_literals;

// A display of the run's own (its loss is one of the endings), a session bus
// with the login keyring locked on it, and the program started over a small
// library until its launch has finished and a copy waits for the keyring.
class QuitRig
{
public:
    ~QuitRig()
    {
        for (QProcess *process : {&m_program, &m_clipboardOwner}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        if (m_keyring)
            ::kill(pid_t(m_keyring->keyringProcessId()), SIGCONT);
        m_keyring.reset();
        stopHelperProcess(m_server);
    }

    // Empty once the program runs; otherwise why it does not.
    QString start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return QStringLiteral("Xvfb is not installed (scripts/install-deps installs it)");
        QString failure;
        const QString display = startXvfb(m_server, QStringLiteral("1024x768x24"), failure);
        if (display.isEmpty())
            return failure;

        QDir root(m_root.path());
        for (const char *folder : {"home", "data"})
            root.mkpath(QLatin1StringView(folder));
        QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
        desktop.insert(QStringLiteral("DISPLAY"), display);
        desktop.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        desktop.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        desktop.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        desktop.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_keyring = std::make_unique<PrivateSecretService>(desktop);
        if (!m_keyring->startFailure().isEmpty())
            return m_keyring->startFailure();
        if (!m_keyring->lockLoginCollection())
            return QStringLiteral("the login keyring could not be locked");

        const QString data = m_root.filePath(QStringLiteral("data"));
        qputenv("VERBATIX_DATA_DIR", data.toUtf8());
        if (PersistenceService().saveSnippets(generatedLibrary(100)))
            return QStringLiteral("the library could not be written");
        m_folders.markLaunchedBefore();
        m_program.setProcessEnvironment(m_folders.environment(m_keyring->environment(), data));
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.start(QStringLiteral(VERBATIX_PROGRAM), {});
        const bool launched = waitUntil(
            [&] {
                return output().contains(QStringLiteral("launch task finished"))
                    || m_program.state() == QProcess::NotRunning;
            },
            60s);
        if (!launched || m_program.state() != QProcess::Running)
            return QStringLiteral("the program did not start: ") + m_printed;

        // Another program's copy: the history wants its key and waits for
        // the keyring to be unlocked.
        m_clipboardOwner.setProcessEnvironment(m_keyring->environment());
        m_clipboardOwner.start(QStringLiteral("xclip"),
            {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        m_clipboardOwner.write("copied elsewhere");
        m_clipboardOwner.closeWriteChannel();
        if (!waitUntil([&] { return output().contains(QStringLiteral("stays in memory until")); }, 60s))
            return QStringLiteral("the history did not wait for the keyring: ") + m_printed;
        return {};
    }

    void end(QuitEnding ending)
    {
        switch (ending) {
        case QuitEnding::terminatedWhileTheKeyringHangs:
            ::kill(pid_t(m_keyring->keyringProcessId()), SIGSTOP);
            [[fallthrough]];
        case QuitEnding::terminated:
            ::kill(pid_t(m_program.processId()), SIGTERM);
            break;
        case QuitEnding::displayLost:
            m_server.kill();
            break;
        }
    }

    // Whether the program has done its own quit: it lets go of the instance
    // lock as the last of its objects goes, before Qt's teardown.
    bool quitDone(std::chrono::milliseconds ceiling)
    {
        const QString lock = m_program.processEnvironment().value(QStringLiteral("XDG_RUNTIME_DIR"))
            + QStringLiteral("/verbatix.lock");
        return waitUntil([&] { return !QFile::exists(lock) || m_program.state() == QProcess::NotRunning; }, ceiling);
    }

    const QString &output()
    {
        m_printed += QString::fromUtf8(m_program.readAll());
        return m_printed;
    }

private:
    QTemporaryDir m_root;
    QProcess m_server;
    std::unique_ptr<PrivateSecretService> m_keyring;
    ProgramFolders m_folders;
    QProcess m_program;
    QString m_printed;
    QProcess m_clipboardOwner;
};

void BM_Quit(benchmark::State &state, QuitEnding ending)
{
    for (auto _ : state) {
        auto rig = std::make_unique<QuitRig>();
        if (const QString failure = rig->start(); !failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            break;
        }
        QElapsedTimer clock;
        clock.start();
        rig->end(ending);
        const bool done = rig->quitDone(60s);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!done) {
            state.SkipWithError(("the program did not quit: " + rig->output()).toStdString().c_str());
            break;
        }
    }
}
BENCHMARK_CAPTURE(BM_Quit, Sigterm, QuitEnding::terminated)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Quit, DisplayLost, QuitEnding::displayLost)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Quit, SigtermWhileTheKeyringHangs, QuitEnding::terminatedWhileTheKeyringHangs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
