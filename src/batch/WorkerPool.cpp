/*
 * Hands indexes to a pool of threads through an atomic counter and reports completions in index
 * order. Workers mark finished slots under a mutex, and the calling thread waits for each slot in
 * turn before calling done outside the lock.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zv::batch {

// hardware_concurrency may return 0 when the count cannot be determined.
unsigned AllCores() { return std::max(1u, std::thread::hardware_concurrency()); }

void RunInOrder(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& done) {
    if (count == 0) return;
    const std::size_t threads = std::clamp<std::size_t>(workers, 1, count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finishedOne;
    std::vector<char> finished(count, 0);

    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (std::size_t i; !stop.load() && (i = next.fetch_add(1)) < count;) {
                work(i);
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    finished[i] = 1;
                }
                finishedOne.notify_all();
            }
        });
    }
    // The threads are joined whatever done does.
    struct Join {
        std::vector<std::thread>& pool;
        std::atomic<bool>& stop;
        // The guard is declared last, so this runs before the mutex, condition variable and
        // vectors the threads use are destroyed.
        ~Join() {
            // When done throws, this keeps the workers from running through the remaining indexes
            // before they can be joined.
            stop = true;
            for (std::thread& thread : pool) thread.join();
        }
    } join{pool, stop};
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            finishedOne.wait(lock, [&] { return finished[i] != 0; });
        }
        done(i);
    }
}

}  // namespace zv::batch
