#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zv {

// One error a validator found in the document.
struct FoundError {
    std::int64_t line = 0;    // 1-based
    std::int64_t column = 0;  // 1-based
    std::int64_t offset = 0;  // 0-based byte offset in the file
    std::string path;         // e.g. "/tns:JPK/tns:SprzedazWiersz[12345]/tns:K_19"; empty when no element applies
    std::string reason;       // Polish where a translation exists
};

// The errors of one run in document order. It keeps the first kKept for the
// window and counts the rest; a sink, when set, sees every one as it is
// found (the command line prints them at once, so memory stays flat however
// many there are).
class ErrorList {
public:
    static constexpr std::size_t kKept = 1000;
    using Sink = std::function<void(const FoundError&)>;

    void Add(FoundError error) {
        ++total_;
        if (sink_ && Admitted()) sink_(error);
        if (kept_.size() < kKept) kept_.push_back(std::move(error));
    }
    void Clear() {
        kept_.clear();
        total_ = 0;
        admission_ = Admission::Undecided;
    }
    void SetSink(Sink sink) { sink_ = std::move(sink); }

    // Asked once, before the first error since the last Clear reaches the
    // sink: false keeps this run's errors from it (they are still kept and
    // counted). May wait.
    void SetAdmission(std::function<bool()> admit) { admit_ = std::move(admit); }

    const std::vector<FoundError>& Kept() const noexcept { return kept_; }
    std::uint64_t Total() const noexcept { return total_; }
    bool Empty() const noexcept { return total_ == 0; }

private:
    enum class Admission { Undecided, Admitted, Refused };
    bool Admitted() {
        if (admission_ == Admission::Undecided)
            admission_ = !admit_ || admit_() ? Admission::Admitted : Admission::Refused;
        return admission_ == Admission::Admitted;
    }

    std::vector<FoundError> kept_;
    std::uint64_t total_ = 0;
    Sink sink_;
    std::function<bool()> admit_;
    Admission admission_ = Admission::Undecided;
};

}  // namespace zv
