/*
 * Passes event blocks from a writing thread to a reading one and back: filled blocks queue in
 * full_ in writing order, read ones return through free_. The mutex guards these lists, not a
 * block's bytes, which belong to whichever side holds the block.
 */
#include "PassEvents.h"

#include <algorithm>

namespace zv::xsd::detail {

// At least two blocks, so one can be filled while another is read.
EventQueue::EventQueue(std::size_t blockBytes, std::size_t blockCount)
    : blockBytes_(blockBytes), blockCount_(std::max<std::size_t>(blockCount, 2)) {}

EventQueue::~EventQueue() = default;

void EventQueue::NextBlock(std::size_t atLeast) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (current_ != nullptr) {
        full_.push_back(current_);
        current_ = nullptr;
        filled_.notify_one();
    }
    if (free_.empty() && made_ < blockCount_) {
        all_.push_back(std::make_unique<Block>());
        free_.push_back(all_.back().get());
        ++made_;
    }
    // Once blockCount_ blocks exist, only Release ends this wait, so the reader must keep
    // releasing what it takes.
    emptied_.wait(lock, [this] { return !free_.empty(); });
    current_ = free_.back();
    free_.pop_back();
    lock.unlock();
    current_->used = 0;
    // One value or text longer than a block gets a block of its own size,
    // given back to the common size once read (see Release).
    current_->bytes.resize(std::max(blockBytes_, atLeast));
}

void EventQueue::Close() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (current_ != nullptr) full_.push_back(current_);
    current_ = nullptr;
    closed_ = true;
    filled_.notify_one();
}

EventQueue::Block* EventQueue::Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    filled_.wait(lock, [this] { return !full_.empty() || closed_; });
    // Blocks queued before Close are still handed out first.
    if (full_.empty()) return nullptr;
    Block* block = full_.front();
    full_.pop_front();
    return block;
}

void EventQueue::Release(Block* block) {
    // Needs no lock: the writer cannot get the block until it is in free_.
    if (block->bytes.size() > blockBytes_) {
        block->bytes.resize(blockBytes_);
        block->bytes.shrink_to_fit();
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(block);
    emptied_.notify_one();
}

}  // namespace zv::xsd::detail
