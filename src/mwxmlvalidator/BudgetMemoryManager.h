#pragma once
#include <xercesc/framework/MemoryManager.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace mwxv {

// What ended a phase early: a spent budget, or the caller's stop.
enum class BudgetSpent { None, Time, Memory, Cancelled };

// Thrown at a safe point (ThrowIfSpent) once a budget is spent; the caller's
// stop is thrown as Cancelled instead.
struct BudgetStop {
    BudgetSpent spent;
};

// The memory manager of one call. Xerces allocates everything of a parse
// through it, so it sees a schema whose content models explode: once the
// phase's deadline has passed, its bytes are spent or the caller asked to
// stop, it notes so. It does not throw from that allocation: Xerces allocates
// in destructors and between half-built structures, where an exception ends
// the process or leaves a structure its cleanup cannot read. The call stops
// at the next safe point instead: where Xerces reads input or calls back
// (ThrowIfSpent), or an allocation made while Xerces builds a content model's
// syntax tree, the one long computation it is written to abandon on an
// out-of-memory exception (UnwindSafeAllocation.h). Every block is linked
// into a list, so what Xerces leaks while unwinding is freed with the manager.
class BudgetMemoryManager final : public xercesc::MemoryManager {
public:
    BudgetMemoryManager() = default;
    ~BudgetMemoryManager() override;
    BudgetMemoryManager(const BudgetMemoryManager&) = delete;
    BudgetMemoryManager& operator=(const BudgetMemoryManager&) = delete;

    // Starts a phase: a time limit (zero: none) and a limit on the bytes held.
    // With `longTextBytes`, blocks of kLongTextBlock bytes or more are held
    // against that allowance instead: Xerces keeps a text in a few
    // contiguous buffers, each growing by doubling, and the longest text a
    // document can carry is as long as the document, so such blocks are
    // bounded by the document's size, not by a figure fixed in advance.
    void StartPhase(std::chrono::milliseconds timeLimit, std::uint64_t byteLimit, std::uint64_t longTextBytes = 0);
    static constexpr std::uint64_t kLongTextBlock = std::uint64_t{16} << 20;
    // No limits: for tearing down.
    void Unlimited();
    // The caller's stop flag: once it is non-zero the phase counts as spent.
    void WatchCancel(const volatile std::int32_t* flag) { cancel_ = flag; }
    // Time spent waiting for something outside Xerces (a download) does not
    // count against the deadline.
    void PauseClock();
    void ResumeClock();

    // What ended the phase, looking at the clock and the stop flag now.
    BudgetSpent Spent();
    // At a point where Xerces unwinds safely: throws Cancelled after a stop,
    // BudgetStop after a spent budget.
    void ThrowIfSpent();
    std::uint64_t BytesHeld() const { return held_; }
    // Whether a block of `size` bytes more would pass the phase's limits.
    bool Fits(std::uint64_t size) const;

    MemoryManager* getExceptionMemoryManager() override;
    void* allocate(XMLSize_t size) override;
    void deallocate(void* p) override;

private:
    struct Block;
    using Clock = std::chrono::steady_clock;

    void Trip(BudgetSpent spent) {
        if (spent_ == BudgetSpent::None) spent_ = spent;
    }

    Block* head_ = nullptr;
    std::uint64_t held_ = 0;
    std::uint64_t byteLimit_ = 0;
    std::uint64_t longHeld_ = 0;  // of held_, in blocks held against longTextBytes
    std::uint64_t longTextBytes_ = 0;
    bool timed_ = false;
    Clock::time_point deadline_{};
    Clock::time_point pausedAt_{};
    unsigned pauses_ = 0;
    BudgetSpent spent_ = BudgetSpent::None;
    bool unwinds_ = true;  // false once torn down: nothing throws any more
    const volatile std::int32_t* cancel_ = nullptr;
};

}  // namespace mwxv
