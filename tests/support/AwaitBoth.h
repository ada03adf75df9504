#pragma once

#include <QCoro/QCoroTask>
#include <utility>

namespace testsupport {

// Both results, in order. The tasks are running already when they are handed in (they start when made),
// so the two run side by side.
template <typename T>
QCoro::Task<std::pair<T, T>> awaitBoth(QCoro::Task<T> first, QCoro::Task<T> second)
{
    T a = co_await first;
    T b = co_await second;
    co_return std::pair<T, T>{std::move(a), std::move(b)};
}

} // namespace testsupport
