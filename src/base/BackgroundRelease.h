#pragma once

#include <QThreadPool>

#include <type_traits>
#include <utility>

// Frees a large value on a pool thread: freeing the hundreds of thousands of
// records of a large import takes the caller's thread longer than a turn of
// its event loop. The value must be safe to free on another thread (Qt's
// implicitly shared containers and the records in them are).
template <typename Value> void releaseInBackground(Value &&value)
{
    static_assert(!std::is_lvalue_reference_v<Value>, "hand the value over");
    QThreadPool::globalInstance()->start([released = std::move(value)]() mutable {
        const Value freedHere = std::move(released);
    });
}
