#include "BudgetMemoryManager.h"
#include "CallControl.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <new>

namespace mwxv {

namespace {
constexpr std::uint64_t kGraceBytes = 16u << 20;
}  // namespace

// Header in front of every block; its size keeps the caller's part aligned
// for any type.
struct alignas(std::max_align_t) BudgetMemoryManager::Block {
    Block* prev;
    Block* next;
    std::size_t size;
};

BudgetMemoryManager::~BudgetMemoryManager() {
    while (head_ != nullptr) {
        Block* next = head_->next;
        std::free(head_);
        head_ = next;
    }
}

void BudgetMemoryManager::StartPhase(std::chrono::milliseconds timeLimit, std::uint64_t byteLimit) {
    timed_ = timeLimit.count() > 0;
    deadline_ = Clock::now() + timeLimit;
    byteLimit_ = byteLimit;
    spent_ = BudgetSpent::None;
    pauses_ = 0;
}

void BudgetMemoryManager::Unlimited() {
    timed_ = false;
    byteLimit_ = 0;
    cancel_ = nullptr;
}

void BudgetMemoryManager::PauseClock() {
    if (pauses_++ == 0) pausedAt_ = Clock::now();
}

void BudgetMemoryManager::ResumeClock() {
    if (pauses_ > 0 && --pauses_ == 0) deadline_ += Clock::now() - pausedAt_;
}

xercesc::MemoryManager* BudgetMemoryManager::getExceptionMemoryManager() {
    // Exceptions must be creatable after the budget is spent.
    return xercesc::XMLPlatformUtils::fgMemoryManager;
}

void* BudgetMemoryManager::allocate(XMLSize_t size) {
    BudgetSpent trip = BudgetSpent::None;
    if (byteLimit_ != 0 && held_ + size > byteLimit_)
        trip = BudgetSpent::Memory;
    else if (timed_ && pauses_ == 0 && Clock::now() > deadline_)
        trip = BudgetSpent::Time;
    else if (StopRaised(cancel_) && spent_ == BudgetSpent::None)
        trip = BudgetSpent::Cancelled;
    if (trip != BudgetSpent::None) {
        if (spent_ == BudgetSpent::None) {
            // The first trip: Xerces unwinds now. Its cleanup may still
            // allocate a little, and a throw inside a destructor would end
            // the process, so it gets a small grace before the next throw.
            spent_ = trip;
            deadline_ = Clock::now() + std::chrono::seconds(1);
            byteLimit_ = held_ + kGraceBytes;
        }
        throw xercesc::OutOfMemoryException();
    }

    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (block == nullptr) throw xercesc::OutOfMemoryException();
    block->prev = nullptr;
    block->next = head_;
    block->size = size;
    if (head_ != nullptr) head_->prev = block;
    head_ = block;
    held_ += size;
    return block + 1;
}

void BudgetMemoryManager::deallocate(void* p) {
    if (p == nullptr) return;
    Block* block = static_cast<Block*>(p) - 1;
    if (block->prev != nullptr)
        block->prev->next = block->next;
    else
        head_ = block->next;
    if (block->next != nullptr) block->next->prev = block->prev;
    held_ -= block->size;
    std::free(block);
}

}  // namespace mwxv
