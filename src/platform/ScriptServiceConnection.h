#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// What one script run hands to the script service.
struct ScriptServiceRequest
{
    QString script;
    // Globals for the script, one per key. Only texts, numbers, booleans,
    // lists, maps (text keys), dates and null can cross to the service, at
    // any depth; see isScriptContextValue().
    QVariantMap context;
    // The clipboard text the script reads through getClipboard().
    QString clipboardContents;
};

// The service's answer to one request. When error holds a text, result is
// empty; otherwise result is the script's value as text.
struct ScriptServiceReply
{
    QString result;
    // The service's own measurement, in seconds.
    double executionTime = 0;
    std::optional<QString> error = std::nullopt;
};

// Why a request got no reply.
struct ScriptServiceFailure
{
    enum class Kind {
        // The service could not be started at all.
        CouldNotStart,
        // The request could not be handed over (too large, a context value
        // that cannot cross, a broken channel).
        Undeliverable,
        // The service ended before it replied: crashed, killed, or stopped by
        // its confinement.
        Interrupted,
        // The service answered with something other than one well-formed
        // reply within the size limit.
        InvalidReply,
    };

    Kind kind;
    // A short explanation for logs and, for Undeliverable, for the user.
    QString detail;
};

// Whether a value can cross to the script service as a context value.
bool isScriptContextValue(const QVariant &value);

// One run's private channel to the script service, which evaluates scripts
// outside the application. A connection carries exactly one request and at
// most one reply; it is never reused.
//
// After send(), exactly one of replied() or failed() follows, on the thread
// the connection lives on (the main thread), never from within send() —
// unless invalidate() comes first, which silences both. A service that never
// answers produces no signal at all: the caller owns the time limit and ends
// the run with invalidate().
//
// The base class does the bookkeeping; a back end overrides the two hooks and
// reports through deliverReply() and deliverFailure().
class ScriptServiceConnection : public QObject
{
    Q_OBJECT

public:
    ~ScriptServiceConnection() override;

    // Starts the service for this connection and hands it the request. Call
    // once.
    void send(ScriptServiceRequest request);
    // Ends the connection and stops whatever the service still does for it
    // (a running script is killed). Safe at any time, also repeatedly.
    void invalidate();

signals:
    void replied(const ScriptServiceReply &reply);
    void failed(const ScriptServiceFailure &failure);

protected:
    explicit ScriptServiceConnection(QObject *parent = nullptr);

    // Called once, from the event loop after send(), with a request whose
    // context holds only values that can cross.
    virtual void start(const ScriptServiceRequest &request) = 0;
    // Called once by invalidate() when start() has run.
    virtual void stop() = 0;

    // Whether an outcome was delivered or the connection invalidated.
    bool hasEnded() const { return m_ended; }
    // Only the first outcome counts; later ones and those after
    // invalidate() are dropped.
    void deliverReply(const ScriptServiceReply &reply);
    void deliverFailure(const ScriptServiceFailure &failure);

private:
    // start() has run and stop() has not.
    bool m_running = false;
    // An outcome was delivered or the connection was invalidated.

    bool m_ended = false;
};

// Opens a new connection for one run.
using ScriptServiceConnector = std::function<std::unique_ptr<ScriptServiceConnection>()>;
