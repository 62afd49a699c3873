#pragma once
#include <xercesc/framework/MemoryManager.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace mwxv {

// Thrown (as Xerces' own out-of-memory exception) when a budget is spent or
// the caller asked to stop.
enum class BudgetSpent { None, Time, Memory, Cancelled };

// The memory manager of one call. Xerces allocates everything of a parse
// through it, so it can stop a schema whose content models explode: once the
// phase's deadline has passed or its bytes are spent, the next allocation
// throws xercesc::OutOfMemoryException and Xerces unwinds. Every block is
// linked into a list, so what Xerces leaks while unwinding is freed with the
// manager.
class BudgetMemoryManager final : public xercesc::MemoryManager {
public:
    BudgetMemoryManager() = default;
    ~BudgetMemoryManager() override;
    BudgetMemoryManager(const BudgetMemoryManager&) = delete;
    BudgetMemoryManager& operator=(const BudgetMemoryManager&) = delete;

    // Starts a phase: a time limit (zero: none) and a limit on the bytes held.
    void StartPhase(std::chrono::milliseconds timeLimit, std::uint64_t byteLimit);
    // No limits: for tearing down, where a throw would end the process.
    void Unlimited();
    // The caller's stop flag: once it is non-zero the next allocation throws,
    // so a long schema compilation stops too.
    void WatchCancel(const volatile std::int32_t* flag) { cancel_ = flag; }
    // Time spent waiting for something outside Xerces (a download) does not
    // count against the deadline.
    void PauseClock();
    void ResumeClock();

    BudgetSpent Spent() const { return spent_; }
    std::uint64_t BytesHeld() const { return held_; }

    MemoryManager* getExceptionMemoryManager() override;
    void* allocate(XMLSize_t size) override;
    void deallocate(void* p) override;

private:
    struct Block;
    using Clock = std::chrono::steady_clock;

    Block* head_ = nullptr;
    std::uint64_t held_ = 0;
    std::uint64_t byteLimit_ = 0;
    bool timed_ = false;
    Clock::time_point deadline_{};
    Clock::time_point pausedAt_{};
    unsigned pauses_ = 0;
    BudgetSpent spent_ = BudgetSpent::None;
    const volatile std::int32_t* cancel_ = nullptr;
};

}  // namespace mwxv
