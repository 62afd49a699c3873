#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "DocumentEvents.h"
#include "ErrorList.h"

namespace zv {

// Raised when the user stops a run. Deliberately not a std::exception: no
// method's own handler may take a stop for a failure and report it; only the
// request's dispatch catches it.
struct RunCancelled {};

// What one validation request shares with the code doing its work, on
// whatever thread that runs: a stop flag the window sets, how much of the
// document the current pass has read (the window polls it for its progress
// bar), whether every error is wanted, and one deadline for all the schema
// documents the request reads. Lock-free, so any thread may read it at any
// time.
class RunControl {
public:
    using Clock = std::chrono::steady_clock;

    // Asks the run to stop; the work notices between two reads or while it
    // waits on the network.
    void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }
    // Throws RunCancelled once Cancel has been called.
    void ThrowIfCancelled() const {
        if (Cancelled()) throw RunCancelled{};
    }

    // A pass over the document starts (total 0: size unknown) and reports
    // what it has read so far.
    void StartPass(std::uint64_t totalBytes) noexcept {
        total_.store(totalBytes, std::memory_order_relaxed);
        read_.store(0, std::memory_order_relaxed);
    }
    void ReportRead(std::uint64_t bytesRead) noexcept { read_.store(bytesRead, std::memory_order_relaxed); }
    // Whether a pass over a document of known size is under way: otherwise
    // the work is loading, compiling schemas or waiting on the network, and
    // no share can be told.
    bool Measuring() const noexcept {
        const std::uint64_t total = total_.load(std::memory_order_relaxed);
        return total != 0 && read_.load(std::memory_order_relaxed) < total;
    }
    // Share of the document the current pass has read, 0-100.
    int Percent() const noexcept {
        const std::uint64_t total = total_.load(std::memory_order_relaxed);
        const std::uint64_t read = read_.load(std::memory_order_relaxed);
        if (total == 0) return 0;
        if (read >= total) return 100;
        return static_cast<int>(read * 100 / total);
    }

    // Whether the validators go on after the first validity error to list
    // every error (the verdict and the first error stay the same either way).
    void SetCollectErrors(bool collect) noexcept { collectErrors_.store(collect, std::memory_order_relaxed); }
    bool CollectErrors() const noexcept { return collectErrors_.load(std::memory_order_relaxed); }

    // The moment by which every schema document of this request must have
    // been read. The first caller of a request starts the clock with its
    // budget; later callers get the same moment, so stalls do not add up.
    Clock::time_point SchemaDeadline(Clock::duration budget) noexcept {
        const Clock::rep wanted = (Clock::now() + budget).time_since_epoch().count();
        Clock::rep expected = kUnset;
        if (deadline_.compare_exchange_strong(expected, wanted, std::memory_order_relaxed)) return ToTime(wanted);
        return ToTime(expected);
    }

    // Back to the state of a new request (not stopped, nothing read).
    void Reset() noexcept {
        cancelled_.store(false, std::memory_order_relaxed);
        StartPass(0);
        deadline_.store(kUnset, std::memory_order_relaxed);
        errors_.Clear();
        wholeWellFormed_.clear();
        {
            const std::lock_guard<std::mutex> lock(notesMutex_);
            notes_.clear();
        }
        documentEvents_.store(nullptr, std::memory_order_relaxed);
    }

    // A file a pass of this request read to its end and found well-formed,
    // with no document type declaration: any libxml2 reading of it would
    // conclude the same, so the preparation need not read it again. Empty
    // while there is none. Set and read on the request's own thread.
    void NoteWholeWellFormed(std::string path) { wholeWellFormed_ = std::move(path); }
    const std::string& WholeWellFormed() const noexcept { return wholeWellFormed_; }

    // Every error the run found, in document order (filled by the thread
    // doing the work; read once it has finished or while it waits on the
    // window).
    ErrorList& Errors() noexcept { return errors_; }
    const ErrorList& Errors() const noexcept { return errors_; }

    // Told of every schema document the request reads: its address and
    // where it came from ("catalog", "shipped", "cache", "network" or
    // "file"). Set by the owner before the run; called on the working thread.
    using SchemaSink = std::function<void(const std::string& address, const std::string& from)>;
    void SetSchemaSink(SchemaSink sink) { schemaSink_ = std::move(sink); }
    void SchemaRead(const std::string& address, const std::string& from) const {
        if (schemaSink_) schemaSink_(address, from);
    }

    // Told of what the store passed over to read a schema document (a schema
    // cache it does not trust): the address and a Polish note. Set by the
    // owner before the run; called on the working thread. Every note is
    // also kept for the request to show once the method has ended.
    using SchemaNoteSink = std::function<void(const std::string& address, const std::string& note)>;
    void SetSchemaNoteSink(SchemaNoteSink sink) { schemaNoteSink_ = std::move(sink); }
    void SchemaNote(const std::string& address, const std::string& note) {
        if (note.empty()) return;
        {
            const std::lock_guard<std::mutex> lock(notesMutex_);
            notes_.emplace_back(address, note);
        }
        if (schemaNoteSink_) schemaNoteSink_(address, note);
    }
    // The notes of this request so far, each address with its note.
    std::vector<std::pair<std::string, std::string>> SchemaNotes() const {
        const std::lock_guard<std::mutex> lock(notesMutex_);
        return notes_;
    }

    // Who is told of what the reading of the XML file meets (the checks
    // beyond the schema). The one reading that takes it first feeds it;
    // null when nobody asked or it has been taken.
    void OfferDocumentEvents(DocumentEvents* events) noexcept { documentEvents_.store(events, std::memory_order_relaxed); }
    DocumentEvents* TakeDocumentEvents() noexcept { return documentEvents_.exchange(nullptr, std::memory_order_relaxed); }

    // Told of the bytes of every schema document the request reads, beside
    // SchemaRead (a report names each schema by its digest). Set by the
    // owner before the run; called on the working thread.
    using SchemaContentSink = std::function<void(const std::string& address, const std::string& bytes)>;
    void SetSchemaContentSink(SchemaContentSink sink) { schemaContentSink_ = std::move(sink); }
    void SchemaContent(const std::string& address, const std::string& bytes) const {
        if (schemaContentSink_) schemaContentSink_(address, bytes);
    }

    // The control of the request running on this thread, or null (a
    // validator used on its own, as in its unit tests).
    static RunControl* Current() noexcept { return current_; }

    // Makes `control` the current one on this thread while it lives; a
    // helper thread of the same request installs it too.
    class Scope {
    public:
        explicit Scope(RunControl* control) noexcept : previous_(current_) { current_ = control; }
        ~Scope() { current_ = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RunControl* previous_;
    };

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<std::uint64_t> total_{0};
    std::atomic<std::uint64_t> read_{0};
    std::atomic<bool> collectErrors_{false};
    static constexpr Clock::rep kUnset = 0;
    static Clock::time_point ToTime(Clock::rep count) noexcept { return Clock::time_point(Clock::duration(count)); }
    std::atomic<Clock::rep> deadline_{kUnset};
    ErrorList errors_;
    std::string wholeWellFormed_;
    SchemaSink schemaSink_;
    SchemaNoteSink schemaNoteSink_;
    mutable std::mutex notesMutex_;
    std::vector<std::pair<std::string, std::string>> notes_;

    std::atomic<DocumentEvents*> documentEvents_{nullptr};
    SchemaContentSink schemaContentSink_;
    static inline thread_local RunControl* current_ = nullptr;
};

}  // namespace zv
