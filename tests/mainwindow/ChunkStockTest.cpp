#include "ChunkStock.h"

#include <QTest>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

qint64 threadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// A log fills a taken buffer without a page fault of its own: the stock's thread mapped its pages.
// None is ready before the first take, which does not wait; after a while without takes the ready
// ones are freed.
TEST(ChunkStockTest, HandsOutBuffersWithTheirPagesMappedAndFreesThemWhenIdle) {
    constexpr qsizetype bytes = 1024 * 1024;
    vx::ChunkStock stock(bytes, 4, std::chrono::milliseconds(200));
    EXPECT_TRUE(stock.take().isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stock.ready() == 4; }, 10000));

    QByteArray buffer = stock.take();
    ASSERT_GE(buffer.capacity(), bytes);
    EXPECT_EQ(buffer.size(), 0);
    static const char line[4096] = {};
    const qint64 faults = threadPageFaults();
    while (buffer.size() < bytes)
        buffer.append(line, sizeof line);
    // The 256 pages of the buffer would fault once each.
    EXPECT_LT(threadPageFaults() - faults, 8);

    EXPECT_TRUE(QTest::qWaitFor([&] { return stock.ready() == 0; }, 10000));
}

} // namespace
