#pragma once

#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <functional>
#include <vector>

// A sleep that ends only when the test says so, or, as the product's sleep,
// as soon as its owner is destroyed. Outlives whatever sleeps on it.
class ManualSleep final
{
public:
    ManualSleep()
    {
        m_waker.setSingleShot(true);
        // A direct connection taking no arguments: QCoro's signal awaiter
        // would bind the timer's private signal tag from a null argument.
        QObject::connect(&m_waker, &QTimer::timeout, [this] {
            // A woken sleeper may start a new sleep or end others.
            m_waking = std::exchange(m_sleeping, {});
            while (!m_waking.empty()) {
                Sleep *sleep = m_waking.front();
                m_waking.erase(m_waking.begin());
                sleep->end(true);
            }
        });
    }

    int started = 0;
    // Sleeps begun and not over yet.
    int unfinished = 0;
    // Ends every sleep begun so far.
    void wake() { m_waker.start(0); }
    // The function hands over to a member: the function object goes with
    // its owner, before the sleep learns that the owner is gone.
    std::function<QCoro::Task<bool>(std::chrono::seconds, const QObject &)> function()
    {
        return [this](std::chrono::seconds, const QObject &owner) { return sleep(owner); };
    }

private:
    class Sleep final
    {
    public:
        explicit Sleep(ManualSleep &manual)
            : m_manual(manual)
        { }
        Q_DISABLE_COPY_MOVE(Sleep)

        // The compiler may copy an awaiter, so the awaiter only points here.
        struct Awaiter
        {
            Sleep &sleep;
            const QObject &owner;

            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> sleeper) { sleep.suspend(sleeper, owner); }
            bool await_resume() const noexcept { return sleep.m_woken; }
        };
        Awaiter until(const QObject &owner) { return Awaiter {*this, owner}; }

        void end(bool woken)
        {
            m_woken = woken;
            m_sleeper.resume();
        }

    private:
        void suspend(std::coroutine_handle<> sleeper, const QObject &owner)
        {
            m_sleeper = sleeper;
            m_manual.m_sleeping.push_back(this);
            QObject::connect(&owner, &QObject::destroyed, &m_ownerWatch, [this] {
                std::erase(m_manual.m_sleeping, this);
                std::erase(m_manual.m_waking, this);
                end(false);
            });
        }

        ManualSleep &m_manual;
        // Ends the watch on the owner together with the sleep.
        QObject m_ownerWatch;
        std::coroutine_handle<> m_sleeper;
        bool m_woken = false;
    };

    QCoro::Task<bool> sleep(const QObject &owner)
    {
        ++started;
        ++unfinished;
        Sleep pending(*this);
        const bool woken = co_await pending.until(owner);
        --unfinished;
        co_return woken;
    }

    QTimer m_waker;
    std::vector<Sleep *> m_sleeping;
    std::vector<Sleep *> m_waking;
};
