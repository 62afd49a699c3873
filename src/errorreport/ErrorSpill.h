#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include "runcontrol/ErrorList.h"

namespace zv::errorreport {

// Every error of a run, kept in an anonymous temporary file rather than in
// memory: the window keeps only the first ErrorList::kKept, yet a saved list
// and the grouped counts cover all of them, and memory stays flat however
// many there are. Appended to by the thread doing the work (as the run's
// ErrorList sink), read once the run is over. The file goes when the spill
// does.
class ErrorSpill {
public:
    ErrorSpill();
    ~ErrorSpill();
    ErrorSpill(const ErrorSpill&) = delete;
    ErrorSpill& operator=(const ErrorSpill&) = delete;

    void Append(const FoundError& error);
    std::uint64_t Count() const;
    // Whether every appended error could be written (a full disk loses the rest).
    bool Complete() const;

    // Calls `visit` for each error in the order they were appended; it
    // returns false to stop early.
    void ForEach(const std::function<bool(const FoundError&)>& visit) const;

    // A sink for ErrorList::SetSink that appends to `spill`.
    static ErrorList::Sink SinkTo(std::shared_ptr<ErrorSpill> spill);

private:
    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::uint64_t count_ = 0;
    bool complete_ = true;
};

}  // namespace zv::errorreport
