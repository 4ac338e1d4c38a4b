#include "ChunkStock.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/resource.h>

namespace {

qint64 threadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// A log fills a taken block without a page fault of its own: the stock's thread mapped its pages.
// None is ready before the first take, which does not wait. A block given back is taken again.
// After a while without takes the region of which no block is taken is unmapped, and the one
// holding a block stays with the block's text.
TEST(ChunkStockTest, HandsOutBlocksWithTheirPagesMappedReusesThemAndUnmapsIdleRegions) {
    constexpr qsizetype bytes = 1024 * 1024;
    vx::ChunkStock stock(bytes, 4, 4, std::chrono::milliseconds(200));
    EXPECT_EQ(stock.take(true), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stock.ready() == 4; }, 10000));

    char* block = stock.take(true);
    ASSERT_NE(block, nullptr);
    const qint64 faults = threadPageFaults();
    std::memset(block, 'x', bytes);
    // The 256 pages of the block would fault once each.
    EXPECT_LT(threadPageFaults() - faults, 8);

    char* const kept = stock.take(false);
    ASSERT_NE(kept, nullptr);
    std::memset(kept, 'k', bytes);
    stock.give({&block, 1});
    EXPECT_EQ(stock.take(false), block);
    stock.give({&block, 1});

    EXPECT_TRUE(QTest::qWaitFor([&] { return stock.ready() == 0 && stock.regions() == 1; }, 10000));
    EXPECT_EQ(QByteArrayView(kept, bytes), QByteArray(bytes, 'k'));
    stock.give({&kept, 1});
}

} // namespace
