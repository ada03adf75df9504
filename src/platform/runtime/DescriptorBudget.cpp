/*
 * Decides whether more file descriptors may be opened by weighing the process's limit against
 * those open, those promised and the reserve. take() adds to pending_ and hands out a Grant, which
 * gives the same amount back through release() when it ends. One mutex guards pending_ and the
 * figures of the last refusal. A Grant keeps a plain pointer to its budget, so it must not outlive
 * it.
 */
#include "platform/runtime/DescriptorBudget.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <sys/resource.h>
#include <utility>

namespace platform {

namespace {

// The descriptors the process has open, but the one that reads them.
long openDescriptors()
{
    DIR* directory = ::opendir("/proc/self/fd");
    if (!directory)
        return 0;
    long count = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(directory);
    return count - 1;
}

} // namespace

DescriptorBudget::Grant::Grant(DescriptorBudget* budget, int count)
    : budget_(budget)
    , count_(count)
{
}

// The source loses its budget pointer, so only one of the two gives the room back.
DescriptorBudget::Grant::Grant(Grant&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr))
    , count_(other.count_)
{
}

DescriptorBudget::Grant& DescriptorBudget::Grant::operator=(Grant&& other) noexcept
{
    if (this != &other) {
        // The room held so far is given back before the new grant takes its place.
        if (budget_)
            budget_->release(count_);
        budget_ = std::exchange(other.budget_, nullptr);
        count_ = other.count_;
    }
    return *this;
}

DescriptorBudget::Grant::~Grant()
{
    if (budget_)
        budget_->release(count_);
}

DescriptorBudget::DescriptorBudget(int reserve)
    : reserve_(reserve)
{
}

std::optional<DescriptorBudget::Grant> DescriptorBudget::take(int count)
{
    std::lock_guard lock(mutex_);
    if (!hasRoom(count))
        return std::nullopt;
    pending_ += count;
    return Grant(this, count);
}

bool DescriptorBudget::mayKeep()
{
    std::lock_guard lock(mutex_);
    // Asks for 0 more, because the descriptor in question is already among the open ones.
    return hasRoom(0);
}

QString DescriptorBudget::shortage()
{
    std::lock_guard lock(mutex_);
    return QStringLiteral("%1 of %2 file descriptors are open, %3 kept for the program")
        .arg(lastRefusal_.open)
        .arg(lastRefusal_.limit)
        .arg(reserve_);
}

DescriptorBudget::Figures DescriptorBudget::figures() const
{
    rlimit limit{};
    const bool known = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    return {known ? long(std::min<rlim_t>(limit.rlim_cur, LONG_MAX)) : LONG_MAX, openDescriptors()};
}

bool DescriptorBudget::hasRoom(int count)
{
    const Figures now = figures();
    // The caller must hold mutex_. With a limit of 1024, 990 open, 4 pending and a reserve of 24,
    // a request for 6 fits (1024 - 990 - 4 - 6 = 24) and one for 7 is refused.
    if (now.limit - now.open - pending_ - count >= reserve_)
        return true;
    lastRefusal_ = now;
    return false;
}

void DescriptorBudget::release(int count)
{
    std::lock_guard lock(mutex_);
    pending_ -= count;
}

} // namespace platform
