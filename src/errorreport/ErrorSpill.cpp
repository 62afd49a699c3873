/*
 * Stores errors as consecutive binary records in a temporary file created at the first append, and
 * reads them back from the start on demand. One mutex guards the file, its position, the record
 * count and the completeness flag, so appends and reads cannot interleave. The first failed write
 * ends recording for good, and reading stops at the number of records written whole.
 */
#include "ErrorSpill.h"

#include <string>
#include <vector>

namespace zv::errorreport {

namespace {

// A record: line, column and offset as 8 bytes each, then the path and the
// reason, each as a 4-byte length and its bytes (host byte order: the file
// never leaves this process).
bool WriteNumber(std::FILE* file, std::uint64_t value) { return std::fwrite(&value, sizeof value, 1, file) == 1; }

bool WriteText(std::FILE* file, const std::string& text) {
    const auto size = static_cast<std::uint32_t>(text.size());
    return std::fwrite(&size, sizeof size, 1, file) == 1 && (size == 0 || std::fwrite(text.data(), 1, size, file) == size);
}

// Append casts the signed numbers to unsigned; reading the same 8 bytes as signed restores them,
// negative values included.
bool ReadNumber(std::FILE* file, std::int64_t& value) { return std::fread(&value, sizeof value, 1, file) == 1; }

bool ReadText(std::FILE* file, std::string& text) {
    std::uint32_t size = 0;
    if (std::fread(&size, sizeof size, 1, file) != 1) return false;
    text.resize(size);
    return size == 0 || std::fread(&text[0], 1, size, file) == size;
}

}  // namespace

ErrorSpill::ErrorSpill() = default;

ErrorSpill::~ErrorSpill() {
    if (file_ != nullptr) std::fclose(file_);
}

void ErrorSpill::Append(const FoundError& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!complete_) return;
    // Opened at the first error: a valid file among thousands holds no file open.
    if (file_ == nullptr && (file_ = std::tmpfile()) == nullptr) {
        complete_ = false;
        return;
    }
    // ForEach leaves the position wherever it stopped reading. The seek returns to the end, and C
    // also requires one between reading and writing the same stream.
    std::fseek(file_, 0, SEEK_END);
    const bool written = WriteNumber(file_, static_cast<std::uint64_t>(error.line)) &&
                         WriteNumber(file_, static_cast<std::uint64_t>(error.column)) &&
                         WriteNumber(file_, static_cast<std::uint64_t>(error.offset)) && WriteText(file_, error.path) &&
                         WriteText(file_, error.reason);
    // A half-written record is not counted, and with complete_ false nothing is appended behind
    // it, so ForEach does not reach the broken tail.
    if (written)
        ++count_;
    else
        complete_ = false;
}

std::uint64_t ErrorSpill::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

bool ErrorSpill::Complete() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return complete_;
}

// The lock is held while `visit` runs, so `visit` must not call this spill's own methods: the
// mutex is not recursive. One FoundError is refilled for each record, so a visitor must copy what
// it wants to keep.
void ErrorSpill::ForEach(const std::function<bool(const FoundError&)>& visit) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ == nullptr) return;
    std::fflush(file_);
    std::rewind(file_);
    FoundError error;
    for (std::uint64_t i = 0; i < count_; ++i) {
        if (!ReadNumber(file_, error.line) || !ReadNumber(file_, error.column) || !ReadNumber(file_, error.offset) ||
            !ReadText(file_, error.path) || !ReadText(file_, error.reason))
            break;
        if (!visit(error)) break;
    }
}

ErrorList::Sink ErrorSpill::SinkTo(std::shared_ptr<ErrorSpill> spill) {
    // The sink shares ownership, so the spill and its file last at least as long as the sink does.
    return [spill = std::move(spill)](const FoundError& error) { spill->Append(error); };
}

}  // namespace zv::errorreport
