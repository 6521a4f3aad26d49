#pragma once

#include "platform/ScriptServiceConnection.h"
#include "providers/JavaScriptResult.h"
#include "providers/JavaScriptRunSlots.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

// One script run, from hand-over to result: it waits for a slot, opens its own
// connection, and ends exactly once — by the service's reply, a failure of the
// connection, or the time limit, whichever comes first. Whatever ends it gives
// back the slot and invalidates the connection, so a runaway script is
// stopped and never keeps a slot. Lives on the main thread.
class JavaScriptRun final : public QObject
{
    Q_OBJECT

public:
    // The time limit counts from construction and covers the wait for a slot.
    JavaScriptRun(ScriptServiceRequest request, ScriptServiceConnector connector, JavaScriptRunSlots &runSlots,
        std::chrono::milliseconds timeLimit);
    ~JavaScriptRun() override;

    void start();

    bool isFinished() const { return m_result.has_value(); }
    // Only when isFinished().
    const JavaScriptResult &result() const { return *m_result; }

signals:
    // Emitted from the event loop after the run finished, never from start().
    void finished();

private:
    void handOver();
    void handleReply(const ScriptServiceReply &reply);
    void handleFailure(const ScriptServiceFailure &failure);
    void handleTimeout();
    void finish(JavaScriptResult result);
    // Stops the clock, leaves the queue, ends the connection, frees the slot.
    void letGo();
    double elapsedSeconds() const;

    ScriptServiceRequest m_request;
    ScriptServiceConnector m_connector;
    JavaScriptRunSlots &m_runSlots;
    std::chrono::milliseconds m_timeLimitDuration;
    QElapsedTimer m_clock;
    QTimer m_timeLimit;
    std::optional<JavaScriptRunSlots::Ticket> m_waitTicket;
    bool m_holdsSlot = false;
    std::unique_ptr<ScriptServiceConnection> m_connection;
    std::optional<JavaScriptResult> m_result;
};
