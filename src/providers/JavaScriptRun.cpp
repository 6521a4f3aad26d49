#include "providers/JavaScriptRun.h"

namespace {

JavaScriptError errorFor(const ScriptServiceFailure &failure)
{
    switch (failure.kind) {
    case ScriptServiceFailure::Kind::CouldNotStart:
        return JavaScriptError::executionFailed(QStringLiteral("Helper process could not be started"));
    case ScriptServiceFailure::Kind::Undeliverable:
        return JavaScriptError::executionFailed(QStringLiteral("XPC dispatch failed: ") + failure.detail);
    case ScriptServiceFailure::Kind::Interrupted:
        return JavaScriptError::executionFailed(QStringLiteral("Helper process terminated unexpectedly"));
    case ScriptServiceFailure::Kind::InvalidReply:
        return JavaScriptError::executionFailed(QStringLiteral("Helper process sent an invalid reply"));
    }
    Q_UNREACHABLE();
}

} // namespace

JavaScriptRun::JavaScriptRun(ScriptServiceRequest request, ScriptServiceConnector connector,
    JavaScriptRunSlots &runSlots, std::chrono::milliseconds timeLimit)
    : m_request(std::move(request))
    , m_connector(std::move(connector))
    , m_runSlots(runSlots)
    , m_timeLimitDuration(timeLimit)
{
    m_clock.start();
    m_timeLimit.setSingleShot(true);
    // A coarse timer may fire a twentieth of its interval early.
    m_timeLimit.setTimerType(Qt::PreciseTimer);
    connect(&m_timeLimit, &QTimer::timeout, this, &JavaScriptRun::handleTimeout);
}

JavaScriptRun::~JavaScriptRun()
{
    // A run is only dropped unfinished when its caller goes away; it must
    // still give back what it holds.
    if (!isFinished())
        letGo();
}

void JavaScriptRun::start()
{
    m_timeLimit.start(m_timeLimitDuration);
    m_waitTicket = m_runSlots.acquire([this] { handOver(); });
}

void JavaScriptRun::handOver()
{
    m_waitTicket.reset();
    m_holdsSlot = true;
    m_connection = m_connector();
    connect(m_connection.get(), &ScriptServiceConnection::replied, this, &JavaScriptRun::handleReply);
    connect(m_connection.get(), &ScriptServiceConnection::failed, this, &JavaScriptRun::handleFailure);
    m_connection->send(m_request);
}

void JavaScriptRun::handleReply(const ScriptServiceReply &reply)
{
    if (reply.error)
        finish({QString(), elapsedSeconds(), JavaScriptError::executionFailed(*reply.error)});
    else
        finish({reply.result, elapsedSeconds(), std::nullopt});
}

void JavaScriptRun::handleFailure(const ScriptServiceFailure &failure)
{
    finish({QString(), elapsedSeconds(), errorFor(failure)});
}

void JavaScriptRun::handleTimeout()
{
    // The limit is measured on the monotonic clock, and a run is never cut
    // short of it, however the timer rounds.
    const auto remaining = m_timeLimitDuration - std::chrono::nanoseconds(m_clock.nsecsElapsed());
    if (remaining > std::chrono::nanoseconds::zero()) {
        m_timeLimit.start(std::chrono::ceil<std::chrono::milliseconds>(remaining));
        return;
    }
    const double limitSeconds = std::chrono::duration<double>(m_timeLimitDuration).count();
    finish({QString(), limitSeconds, JavaScriptError::timeout()});
}

void JavaScriptRun::finish(JavaScriptResult result)
{
    if (isFinished())
        return;
    m_result = std::move(result);
    letGo();
    QMetaObject::invokeMethod(this, &JavaScriptRun::finished, Qt::QueuedConnection);
}

void JavaScriptRun::letGo()
{
    m_timeLimit.stop();
    if (m_waitTicket) {
        m_runSlots.withdraw(*m_waitTicket);
        m_waitTicket.reset();
    }
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->invalidate();
        // This may run inside one of the connection's own signals.
        m_connection.release()->deleteLater();
    }
    if (m_holdsSlot) {
        m_holdsSlot = false;
        m_runSlots.release();
    }
}

double JavaScriptRun::elapsedSeconds() const
{
    return double(m_clock.nsecsElapsed()) / 1e9;
}
