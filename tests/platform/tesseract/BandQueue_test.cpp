/*
 * Checks the order in which a queue of weighted bands hands out its work. The fixture pushes bands
 * of two readings in a chosen order and then drains the queue, or takes for one reading, so that a
 * test compares plain strings or single entries. A reading is named by the raw pointer to its
 * shared Work, which the fixture holds for the whole test.
 */
#include "platform/tesseract/BandQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using platform::tesseract::BandQueue;

namespace {

struct Work {
    int id = 0;
};

// Two readings' bands in one queue.
class BandQueueTest : public ::testing::Test {
protected:
    // Queues bands given as {reading 1 or 2, band, weight}, in order.
    void push(const std::vector<std::tuple<int, qsizetype, qint64>>& bands)
    {
        for (const auto& [reading, band, weight] : bands)
            queue.push({works[reading - 1], band, weight});
    }

    // The order the queue gives its bands in, as "reading.band".
    std::vector<std::string> drain()
    {
        std::vector<std::string> order;
        while (const std::optional<BandQueue<Work>::Entry> entry = queue.take())
            order.push_back(std::to_string(entry->work->id) + "." + std::to_string(entry->band));
        return order;
    }

    std::shared_ptr<Work> works[2] = {std::make_shared<Work>(Work{1}), std::make_shared<Work>(Work{2})};
    BandQueue<Work> queue;
};

TEST_F(BandQueueTest, TheBandWithTheMostTextGoesFirstAndEqualsInTheOrderTheyCame)
{
    // The 120 leaves first. The two 50s follow in the order they were pushed, reading 1 before
    // reading 2, and so do the two 30s, bands 0 and 2 of reading 1.
    push({{1, 0, 30}, {1, 1, 50}, {1, 2, 30}, {2, 0, 120}, {2, 1, 50}});
    EXPECT_EQ(drain(), (std::vector<std::string>{"2.0", "1.1", "2.1", "1.0", "1.2"}));
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_FALSE(queue.take());
}

TEST_F(BandQueueTest, AReadingTakesItsOwnBandOnlyWhenItGoesNext)
{
    push({{1, 0, 30}, {2, 0, 50}, {1, 1, 40}});
    EXPECT_FALSE(queue.take(works[0].get())) << "reading 2's band goes first";
    EXPECT_EQ(queue.size(), 3);
    ASSERT_TRUE(queue.take(works[1].get()));
    // With the 50 gone, reading 1's band of 40 is ahead of its band of 30, so band 1 leaves before
    // band 0 although it was pushed later.
    const std::optional<BandQueue<Work>::Entry> own = queue.take(works[0].get());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->band, 1);
}

TEST_F(BandQueueTest, AReadingsBandsLeaveTogetherAndTheOthersStay)
{
    push({{1, 0, 90}, {2, 0, 10}, {1, 1, 80}});
    queue.remove(works[0].get());
    EXPECT_EQ(queue.size(), 1);
    EXPECT_EQ(drain(), (std::vector<std::string>{"2.0"}));
}

} // namespace
