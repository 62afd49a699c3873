#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "WorkerPool.h"

namespace zv::batch {
namespace {

TEST(WorkerPool, EveryItemOnceAndDoneInOrderWhateverFinishesFirst) {
    for (unsigned workers : {1u, 3u, 64u}) {
        for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{40}}) {
            std::vector<std::atomic<int>> runs(count);
            std::vector<std::size_t> done;
            RunInOrder(
                count, workers,
                [&](std::size_t i) {
                    // Early items take longest, so later ones finish first.
                    std::this_thread::sleep_for(std::chrono::microseconds(i < 4 ? 3000 : 10));
                    ++runs[i];
                },
                [&](std::size_t i) {
                    EXPECT_EQ(runs[i].load(), 1);
                    done.push_back(i);
                });
            std::vector<std::size_t> expected(count);
            for (std::size_t i = 0; i < count; ++i) expected[i] = i;
            EXPECT_EQ(done, expected) << workers << " workers, " << count << " items";
        }
    }
}

// A failure while printing (done) must leave no thread unjoined, which
// would end the program instead of reporting the failure.
TEST(WorkerPool, AFailingDoneJoinsTheThreadsAndPassesTheFailureOn) {
    std::atomic<int> started{0};
    EXPECT_THROW(RunInOrder(
                     1000, 2, [&](std::size_t) { ++started; },
                     [&](std::size_t i) {
                         if (i == 2) throw std::runtime_error("stdout closed");
                     }),
                 std::runtime_error);
    EXPECT_GE(started.load(), 3);
}

}  // namespace
}  // namespace zv::batch
