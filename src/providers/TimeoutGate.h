#pragma once

#include <QObject>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

// Decides the race between an operation and its time limit: whichever ends
// first wins and the other is ignored. Everything happens on the thread of
// the event loop, so the decision needs no lock.
class TimeoutGate final : public QObject
{
    Q_OBJECT

public:
    explicit TimeoutGate(std::chrono::milliseconds limit)
    {
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, &TimeoutGate::decide);
        m_limit.start(limit);
    }

    bool isDecided() const { return m_decided; }
    void decide()
    {
        if (m_decided)
            return;
        m_decided = true;
        m_limit.stop();
        emit decided();
    }

signals:
    void decided();

private:
    QTimer m_limit;
    bool m_decided = false;
};

namespace TimeoutGateDetail {

template <typename T>
QCoro::Task<> deliver(
    QCoro::Task<T> operation, std::shared_ptr<TimeoutGate> gate, std::shared_ptr<std::optional<T>> outcome)
{
    T value = co_await operation;
    if (gate->isDecided())
        co_return;
    *outcome = std::move(value);
    gate->decide();
}

} // namespace TimeoutGateDetail

// The operation's value, or no value when `limit` passed first. An operation
// that ignores the limit runs on to its end and its late value is dropped.
template <typename T>
QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> operation, std::chrono::milliseconds limit)
{
    auto gate = std::make_shared<TimeoutGate>(limit);
    auto outcome = std::make_shared<std::optional<T>>();
    // Not awaited: the delivering coroutine owns the operation and outlives
    // this call when the limit wins.
    TimeoutGateDetail::deliver(std::move(operation), gate, outcome);
    if (!gate->isDecided())
        co_await qCoro(gate.get(), &TimeoutGate::decided);
    co_return std::move(*outcome);
}
