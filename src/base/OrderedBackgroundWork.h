#pragma once

#include <QThreadPool>

#include <functional>
#include <memory>

// Runs the steps given to it on a thread of its own, one at a time and in
// the order given, so that whoever gives them never waits for them. A
// barrier waits for the steps given before it; the end of this object waits
// for all of them. Safe to use from any thread, but never from a step: a
// step that waited for a barrier would wait for itself.
class OrderedBackgroundWork final
{
public:
    OrderedBackgroundWork();
    ~OrderedBackgroundWork();
    OrderedBackgroundWork(const OrderedBackgroundWork &) = delete;
    OrderedBackgroundWork &operator=(const OrderedBackgroundWork &) = delete;

    void add(std::function<void()> step);
    // Returns, on any thread, once every step given before this call has
    // run; it may outlive this object.
    std::function<void()> barrier() const;

private:
    struct Progress;
    std::shared_ptr<Progress> m_progress;
    QThreadPool m_thread;
};
