#pragma once

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <optional>

// Starts the VerbatixJSRunner processes that script connections talk to, each
// process for exactly one connection. Unless told otherwise it keeps one
// started ahead: a spare that has confined itself and started its engine by
// the time a run needs it, so that the run skips the start. Once a runner
// taken from it has ended, the next spare starts. The spare runs no script
// until it is taken, so it is not one of the running scripts the application
// limits. It is killed with the launcher and, should the application die
// first, ends on its own (it dies with its parent, and its request channel
// closes). At the application's quit every runner is stopped and collected.
// While it waits, the spare lives on the side thread (see SideThread): its
// output and its end would otherwise be two more descriptors that the main
// thread's loop polls on each turn, and it turns for every key typed.
//
// Runners get a clean environment: only the user name, the language, the
// date locale and the time zone (TZ, or else the zone the system is set to).
// Main thread only.
class ScriptRunnerLauncher final : public QObject
{
    Q_OBJECT

public:
    enum class Spare { Kept, None };

    explicit ScriptRunnerLauncher(QString runnerPath, Spare spare = Spare::Kept, QObject *parent = nullptr);
    ~ScriptRunnerLauncher() override;

    // VERBATIX_JSRUNNER_PATH when set, else VerbatixJSRunner next to the
    // application's executable.
    static QString defaultRunnerPath();
    // What a runner started from an application with `application` as its
    // environment gets.
    static QProcessEnvironment runnerEnvironment(const QProcessEnvironment &application);

    // A runner process, started or starting, with standard error discarded:
    // the spare when there is one, else a new one. Several runs at once thus
    // find at most one spare; the others start their runners as they come.
    std::unique_ptr<QProcess> take();
    // Kills a runner without waiting for it; it is reaped in the background,
    // owned by the application object until then.
    static void discard(std::unique_ptr<QProcess> process);

    // Ends every runner of this process, spares included: asks each to end,
    // kills those still running after a moment, and collects them; no spare
    // starts afterwards. The application's quit calls it.
    static void stopAllRunners();

    std::optional<qint64> spareProcessId() const;
    // The spare has said it is ready for its request.
    bool isSpareReady() const { return m_spareReady; }

signals:
    void spareReady();

private:
    std::unique_ptr<QProcess> startRunner() const;
    void startSpare();
    void markSpareReady(quint64 serial);
    // The spare back on the main thread and no longer the launcher's; null
    // when there is none.
    QProcess *takeSpare();
    void dropSpare();

    QString m_runnerPath;
    Spare m_sparePolicy;
    // Owned by the launcher; on the side thread while it waits.
    QProcess *m_spare = nullptr;
    qint64 m_spareProcessId = 0;
    // Tells the spare's queued news from that of spares before it.
    quint64 m_spareSerial = 0;
    bool m_spareReady = false;
};
