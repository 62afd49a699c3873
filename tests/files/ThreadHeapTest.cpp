#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "files/ThreadHeap.h"

namespace heap = zv::files::heap;

namespace {

void Fill(void* block, std::size_t size, unsigned char seed) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

bool Holds(const void* block, std::size_t size, unsigned char seed) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed + i * 7)) return false;
    return true;
}

struct Resize {
    std::size_t from;
    std::size_t to;
};

}  // namespace

// Every size, across the class steps and past the largest class: a block at
// least that large, aligned for any type, whose contents a reallocation to
// another size keeps.
TEST(ThreadHeap, BlocksHoldTheirSizeAndKeepContentsWhenResized) {
    const Resize cases[] = {{0, 1},      {1, 16},      {16, 17},        {17, 128},    {128, 129},
                            {129, 64},   {256, 257},   {1000, 5000},    {5000, 100},  {32768, 32769},
                            {32769, 40}, {40, 1 << 20}, {1 << 20, 3 << 20}, {3 << 20, 4096}};
    for (const Resize& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        void* block = heap::Allocate(c.from);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        EXPECT_GE(heap::UsableSize(block), c.from);
        Fill(block, c.from, 3);
        block = heap::Reallocate(block, c.to);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(heap::UsableSize(block), c.to);
        EXPECT_TRUE(Holds(block, c.from < c.to ? c.from : c.to, 3));
        Fill(block, c.to, 5);
        heap::Free(block);
    }
}

TEST(ThreadHeap, TakesBackBlocksOfTheSystemHeap) {
    void* block = std::malloc(100);
    ASSERT_NE(block, nullptr);
    Fill(block, 100, 1);
    block = heap::Reallocate(block, 10000);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(Holds(block, 100, 1));
    heap::Free(block);
    heap::Free(std::malloc(24));
    heap::Free(nullptr);
}

TEST(ThreadHeap, DuplicatesText) {
    char* copy = heap::Duplicate("zażółć");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "zażółć");
    heap::Free(copy);
    EXPECT_EQ(heap::Duplicate(nullptr), nullptr);
}

// One thread allocates, another frees, round after round, as the parser and
// the validator of a pass do: the blocks come back to the allocating thread,
// whose cache stays within its bound, and the freeing thread keeps none.
TEST(ThreadHeap, BlocksFreedOnAnotherThreadGoBackToTheirOwnerWithinTheBound) {
    constexpr std::size_t blockSize = 1000;
    constexpr std::size_t count = 3 * heap::CacheBytes / blockSize;
    std::vector<void*> blocks(count);
    std::size_t producerCached = 0;
    std::size_t consumerCached = 0;
    std::thread producer([&] {
        for (int round = 0; round < 3; ++round) {
            for (void*& block : blocks) {
                block = heap::Allocate(blockSize);
                Fill(block, blockSize, static_cast<unsigned char>(round));
            }
            std::thread consumer([&] {
                for (void* block : blocks) {
                    if (!Holds(block, blockSize, static_cast<unsigned char>(round))) std::abort();
                    heap::Free(block);
                }
                consumerCached = heap::CachedBytes();
            });
            consumer.join();
        }
        heap::Free(heap::Allocate(blockSize));
        producerCached = heap::CachedBytes();
    });
    producer.join();
    EXPECT_EQ(consumerCached, 0u);
    EXPECT_LE(producerCached, heap::CacheBytes);
    EXPECT_GT(producerCached, 0u);
}

// Blocks outliving the thread that allocated them, freed while other
// threads come and go and take over ended threads' caches.
TEST(ThreadHeap, BlocksOutliveTheirThread) {
    std::vector<void*> left(8);
    for (int round = 0; round < 4; ++round) {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < left.size(); ++i)
            threads.emplace_back([&, i] {
                heap::Free(left[i]);
                for (int n = 0; n < 1000; ++n) heap::Free(heap::Allocate(static_cast<std::size_t>(n) * 13));
                left[i] = heap::Allocate(64 + i);
                Fill(left[i], 64 + i, static_cast<unsigned char>(i));
            });
        for (std::thread& thread : threads) thread.join();
        for (std::size_t i = 0; i < left.size(); ++i) EXPECT_TRUE(Holds(left[i], 64 + i, static_cast<unsigned char>(i)));
    }
    for (void* block : left) heap::Free(block);
}
