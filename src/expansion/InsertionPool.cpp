#include "expansion/InsertionPool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

InsertionPool::InsertionPool(QObject *parent)
    : QObject(parent)
{
    // Insertions take one lock from start to end: a second thread would only
    // wait for it.
    m_pool.setMaxThreadCount(1);
}

InsertionPool::~InsertionPool()
{
    end();
}

InsertionPool::Awaiter InsertionPool::run(std::function<bool()> work)
{
    if (m_isEnded)
        return Awaiter(nullptr);
    auto pending = std::make_shared<Pending>();
    pending->insertion = QtConcurrent::run(&m_pool, std::move(work));
    // Delivered on the main thread, and never once this pool is gone.
    pending->insertion.then(this, [this, pending](bool) { finish(pending); });
    m_pending.push_back(pending);
    return Awaiter(pending);
}

void InsertionPool::end()
{
    m_isEnded = true;
    m_pool.waitForDone();
    // A resumed coroutine may start (and at once end) another insertion.
    while (!m_pending.empty())
        finish(m_pending.front());
}

void InsertionPool::finish(std::shared_ptr<Pending> pending)
{
    const auto found = std::find(m_pending.begin(), m_pending.end(), pending);
    // Already resumed by end().
    if (found == m_pending.end())
        return;
    m_pending.erase(found);
    pending->result = pending->insertion.result();
    if (pending->waiting)
        pending->waiting.resume();
}
