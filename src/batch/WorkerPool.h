#pragma once
#include <cstddef>
#include <functional>

namespace zv::batch {

// Runs work(0) .. work(count-1) on `workers` threads (at least one, at most
// count), each index once, and calls done(i) on the calling thread in index
// order as soon as work(i) and every earlier one have finished, so output
// comes in the order the files were named however the work interleaves.
// work must not throw; done may.
void RunInOrder(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& done);

// The number of cores, at least 1.
unsigned AllCores();

}  // namespace zv::batch
