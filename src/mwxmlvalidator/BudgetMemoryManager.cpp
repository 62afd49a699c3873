/*
 * Hands Xerces its memory while holding one run to a time limit, a byte limit and a stop flag.
 * Blocks sit in a doubly linked list, so whatever Xerces never returns is freed with the manager.
 * Each allocation tests the limits, but a spent budget refuses memory only where Xerces can
 * unwind; elsewhere the block is still granted, and the caller learns of the stop through Spent or
 * ThrowIfSpent.
 */
#include "BudgetMemoryManager.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <exception>
#include <new>

#include "CallControl.h"
#include "UnwindSafeAllocation.h"
#include "platform/Heap.h"

namespace mwxv {

namespace {

void* BlockMemory(std::size_t size) { return zv::platform::heap::Allocate(size); }
void FreeBlock(void* block) { zv::platform::heap::Free(block); }

}  // namespace

// Header in front of every block; its size keeps the caller's part aligned
// for any type.
struct alignas(std::max_align_t) BudgetMemoryManager::Block {
    Block* prev;
    Block* next;
    std::size_t size;
    bool longText;  // held against the long-text allowance
};

BudgetMemoryManager::~BudgetMemoryManager() {
    while (head_ != nullptr) {
        Block* next = head_->next;
        FreeBlock(head_);
        head_ = next;
    }
}

void BudgetMemoryManager::StartPhase(std::chrono::milliseconds timeLimit, std::uint64_t byteLimit,
                                     std::uint64_t longTextBytes) {
    // A time limit of zero or less means no deadline, and a byte limit of zero means no memory
    // limit. held_ is not reset, so blocks kept from an earlier phase count against the new limit.
    timed_ = timeLimit.count() > 0;
    deadline_ = Clock::now() + timeLimit;
    byteLimit_ = byteLimit;
    longTextBytes_ = longTextBytes;
    spent_ = BudgetSpent::None;
    pauses_ = 0;
    unwinds_ = true;
}

void BudgetMemoryManager::Unlimited() {
    timed_ = false;
    byteLimit_ = 0;
    longTextBytes_ = 0;
    // StartPhase does not put the stop flag back, so after this call it has to be set again to be
    // heeded.
    cancel_ = nullptr;
    unwinds_ = false;
}

void BudgetMemoryManager::PauseClock() {
    if (pauses_++ == 0) pausedAt_ = Clock::now();
}

void BudgetMemoryManager::ResumeClock() {
    // Pauses nest: only the outermost resume moves the deadline, by the whole time paused. A
    // resume without a pause is ignored.
    if (pauses_ > 0 && --pauses_ == 0) deadline_ += Clock::now() - pausedAt_;
}

BudgetSpent BudgetMemoryManager::Spent() {
    if (StopRaised(cancel_))
        Trip(BudgetSpent::Cancelled);
    else if (byteLimit_ != 0 && (held_ - longHeld_ > byteLimit_ || (longTextBytes_ != 0 && longHeld_ > longTextBytes_)))
        Trip(BudgetSpent::Memory);
    else if (timed_ && pauses_ == 0 && Clock::now() > deadline_)
        Trip(BudgetSpent::Time);
    return spent_;
}

void BudgetMemoryManager::ThrowIfSpent() {
    const BudgetSpent spent = Spent();
    if (spent == BudgetSpent::Cancelled) throw Cancelled{};
    if (spent != BudgetSpent::None) throw BudgetStop{spent};
}

xercesc::MemoryManager* BudgetMemoryManager::getExceptionMemoryManager() {
    // Exceptions must be creatable after the budget is spent.
    return xercesc::XMLPlatformUtils::fgMemoryManager;
}

bool BudgetMemoryManager::Fits(std::uint64_t size) const {
    // Without a byte limit the long-text allowance is not applied either.
    if (byteLimit_ == 0) return true;
    if (longTextBytes_ != 0 && size >= kLongTextBlock) return longHeld_ + size <= longTextBytes_;
    // With byteLimit_ 1000, held_ 1500 and longHeld_ 600, ordinary blocks hold 900, so 100 more
    // bytes fit and 101 do not.
    return held_ - longHeld_ + size <= byteLimit_;
}

void* BudgetMemoryManager::allocate(XMLSize_t size) {
    if (!Fits(size))
        Trip(BudgetSpent::Memory);
    else if (timed_ && pauses_ == 0 && Clock::now() > deadline_)
        Trip(BudgetSpent::Time);
    else if (StopRaised(cancel_))
        Trip(BudgetSpent::Cancelled);
    // Once spent, Xerces is stopped only where it is written to unwind; the
    // stack is looked at only then, so the common path pays nothing for it.
    if (spent_ != BudgetSpent::None && unwinds_ && std::uncaught_exceptions() == 0 && UnwindSafeAllocation())
        throw xercesc::OutOfMemoryException();

    auto* block = static_cast<Block*>(BlockMemory(sizeof(Block) + size));
    // Out of memory for real: what Xerces' own memory manager throws.
    if (block == nullptr) throw xercesc::OutOfMemoryException();
    block->prev = nullptr;
    block->next = head_;
    block->size = size;
    // Kept in the block because a later phase may change longTextBytes_; deallocate must subtract
    // from longHeld_ exactly what was added here.
    block->longText = longTextBytes_ != 0 && size >= kLongTextBlock;
    if (head_ != nullptr) head_->prev = block;
    head_ = block;
    held_ += size;
    if (block->longText) longHeld_ += size;
    return block + 1;
}

void BudgetMemoryManager::deallocate(void* p) {
    if (p == nullptr) return;
    // Steps back over the header that allocate placed before the pointer it returned.
    Block* block = static_cast<Block*>(p) - 1;
    if (block->prev != nullptr)
        block->prev->next = block->next;
    else
        head_ = block->next;
    if (block->next != nullptr) block->next->prev = block->prev;
    held_ -= block->size;
    if (block->longText) longHeld_ -= block->size;
    FreeBlock(block);
}

}  // namespace mwxv
