#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

// Runs the event loop until the task completes and returns its value, also
// for value types without a default constructor (which QCoro::waitFor needs).
template <typename T> T runTask(QCoro::Task<T> task)
{
    auto wrapped = [](QCoro::Task<T> inner) -> QCoro::Task<std::optional<T>> { co_return co_await std::move(inner); };
    return *QCoro::waitFor(wrapped(std::move(task)));
}

inline void runTask(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}
