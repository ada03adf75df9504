#include "platform/runtime/DescriptorBudget.h"

#include "support/QtTestPrinters.h"

#include <QDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using platform::DescriptorBudget;

namespace {

long openDescriptors()
{
    return long(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()) - 1;
}

// Sets the process's descriptor limit for the test's time.
class ScopedDescriptorLimit {
public:
    explicit ScopedDescriptorLimit(long limit)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        set(limit);
    }
    ~ScopedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    void set(long limit)
    {
        rlimit low = saved_;
        low.rlim_cur = rlim_t(limit);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    }

private:
    rlimit saved_{};
};

TEST(DescriptorBudgetTest, PeersShareWhatTheCurrentLimitLeavesAboveTheReserve)
{
    DescriptorBudget budget(8);
    ScopedDescriptorLimit limit(openDescriptors() + 8 + 5);

    // Five above the reserve: a grant of three, and not a second one while the first is held.
    std::optional<DescriptorBudget::Grant> first = budget.take(3);
    EXPECT_TRUE(first);
    EXPECT_FALSE(budget.take(3));
    EXPECT_EQ(budget.shortage(), QStringLiteral("%1 of %2 file descriptors are open, 8 kept for the program")
                                     .arg(openDescriptors())
                                     .arg(openDescriptors() + 13));
    first.reset();
    EXPECT_TRUE(budget.take(3));

    // Descriptors opened by anyone count: once only the reserve is free, nothing more is kept or taken.
    std::vector<int> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(budget.mayKeep());
    files.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(budget.mayKeep());
    EXPECT_FALSE(budget.take(1));

    // The limit counts as it is when asked.
    limit.set(openDescriptors() + 8 + 2);
    EXPECT_TRUE(budget.mayKeep());
    EXPECT_TRUE(budget.take(2));
    for (int fd : files)
        ::close(fd);
}

} // namespace
