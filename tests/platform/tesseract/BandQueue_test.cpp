#include "platform/tesseract/BandQueue.h"

#include <gtest/gtest.h>

using platform::tesseract::BandQueue;

namespace {

struct Work {
    int id = 0;
};

// The order the queue gives its bands in, as "work.band".
std::vector<std::string> drain(BandQueue<Work>& queue)
{
    std::vector<std::string> order;
    while (const std::optional<BandQueue<Work>::Entry> entry = queue.take())
        order.push_back(std::to_string(entry->work->id) + "." + std::to_string(entry->band));
    return order;
}

TEST(BandQueueTest, TheBandWithTheMostTextGoesFirstAndEqualsInTheOrderTheyCame)
{
    BandQueue<Work> queue;
    auto page = std::make_shared<Work>(Work{1});
    auto copy = std::make_shared<Work>(Work{2});
    queue.push({page, 0, 30});
    queue.push({page, 1, 50});
    queue.push({page, 2, 30});
    queue.push({copy, 0, 120});
    queue.push({copy, 1, 50});
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"2.0", "1.1", "2.1", "1.0", "1.2"}));
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_FALSE(queue.take());
}

TEST(BandQueueTest, AWorksBandsLeaveTogetherAndTheOthersStay)
{
    BandQueue<Work> queue;
    auto stopped = std::make_shared<Work>(Work{1});
    auto other = std::make_shared<Work>(Work{2});
    queue.push({stopped, 0, 90});
    queue.push({other, 0, 10});
    queue.push({stopped, 1, 80});
    queue.remove(stopped.get());
    EXPECT_EQ(queue.size(), 1);
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"2.0"}));
}

} // namespace
