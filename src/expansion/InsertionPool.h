#pragma once

#include <QFuture>
#include <QObject>
#include <QThreadPool>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

// The thread the expansion engine's insertions run on, one at a time, and
// the only way back from them. An insertion's result resumes its awaiting
// coroutine on the main thread; end() (and the destructor) waits for the
// insertion under way and resumes whatever still awaits one before it
// returns, so that no coroutine resumes after the owner is gone and no
// insertion outlives the collaborators it uses. Once ended, insertions are
// not started and their result is false at once.
//
// Main thread only; the work runs off it.
class InsertionPool final : public QObject
{
    Q_OBJECT

public:
    class Awaiter;

    explicit InsertionPool(QObject *parent = nullptr);
    ~InsertionPool() override;

    // Runs `work` off the main thread; co_await gives what it returned.
    Awaiter run(std::function<bool()> work);

    // Waits for the insertion under way, however long its own limits let it
    // take, and resumes every waiting coroutine with that insertion's result.
    void end();

private:
    struct Pending
    {
        QFuture<bool> insertion;
        std::coroutine_handle<> waiting;
        bool result = false;
    };

    void finish(std::shared_ptr<Pending> pending);

    QThreadPool m_pool;
    std::vector<std::shared_ptr<Pending>> m_pending;
    bool m_isEnded = false;
};

class InsertionPool::Awaiter
{
public:
    Awaiter(std::shared_ptr<Pending> pending)
        : m_pending(std::move(pending))
    { }

    bool await_ready() const noexcept { return !m_pending; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { m_pending->waiting = waiting; }
    bool await_resume() const noexcept { return m_pending && m_pending->result; }

private:
    // None when nothing was started.
    std::shared_ptr<Pending> m_pending;
};
