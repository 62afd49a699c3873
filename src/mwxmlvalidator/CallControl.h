#pragma once
// What the caller of one check may follow and steer (TValidationControl),
// read safely: a member lies beyond the Size the caller gave counts as unset.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mwXmlValidator.h"

namespace mwxv {

// Whether the caller has raised its stop flag. The flag is raised by
// another of the caller's threads while the check runs, so it is read as one
// atomic load: a plain read of it would be a data race.
inline bool StopRaised(const volatile std::int32_t* flag) noexcept {
    if (flag == nullptr) return false;
#if defined(__GNUC__)
    return __atomic_load_n(flag, __ATOMIC_RELAXED) != 0;
#else
    return *flag != 0;  // MSVC reads an aligned volatile word atomically
#endif
}

// Thrown from inside a read or an allocation once the caller asked to stop;
// caught at the library's border and turned into MWXV_CANCELLED.
struct Cancelled {};

class CallControl {
public:
    CallControl() = default;
    explicit CallControl(const TValidationControl* control) {
        if (control == nullptr) return;
        const std::size_t size = control->Size;
        auto has = [size](std::size_t offset, std::size_t length) { return offset + length <= size; };
        if (has(offsetof(TValidationControl, Cancel), sizeof control->Cancel)) cancel_ = control->Cancel;
        if (has(offsetof(TValidationControl, Context), sizeof control->Context)) context_ = control->Context;
        if (has(offsetof(TValidationControl, Progress), sizeof control->Progress)) progress_ = control->Progress;
        if (has(offsetof(TValidationControl, SchemaRead), sizeof control->SchemaRead))
            schemaRead_ = control->SchemaRead;
        if (has(offsetof(TValidationControl, Error), sizeof control->Error)) error_ = control->Error;
        if (has(offsetof(TValidationControl, SchemaNote), sizeof control->SchemaNote))
            schemaNote_ = control->SchemaNote;
    }

    // The stop flag itself, for code that checks it in a tight loop.
    const volatile std::int32_t* CancelFlag() const noexcept { return cancel_; }
    bool CancelRequested() const noexcept { return StopRaised(cancel_); }
    void ThrowIfCancelled() const {
        if (CancelRequested()) throw Cancelled{};
    }

    void Progress(std::uint64_t bytesRead, std::uint64_t bytesTotal) const {
        if (progress_ != nullptr) progress_(context_, bytesRead, bytesTotal);
    }

    // A schema document was read from `from` ("catalog", "shipped", "cache",
    // "network" or "file").
    void SchemaRead(const std::string& address, const char* from) const {
        if (schemaRead_ != nullptr) schemaRead_(context_, address.c_str(), from);
    }

    // For code that hands the caller's callback on as it is.
    void* Context() const noexcept { return context_; }
    void (*SchemaReadCallback() const noexcept)(void*, const char*, const char*) { return schemaRead_; }
    void (*SchemaNoteCallback() const noexcept)(void*, const char*, const char*) { return schemaNote_; }

    // Whether every error is wanted, not only the first.
    bool CollectsErrors() const noexcept { return error_ != nullptr; }
    void Error(std::int64_t line, std::int64_t column, std::int64_t offset, const std::string& path,
               const std::string& reason) const {
        if (error_ != nullptr) error_(context_, line, column, offset, path.c_str(), reason.c_str());
    }

private:
    const volatile std::int32_t* cancel_ = nullptr;
    void* context_ = nullptr;
    void (*progress_)(void*, std::uint64_t, std::uint64_t) = nullptr;
    void (*schemaRead_)(void*, const char*, const char*) = nullptr;
    void (*error_)(void*, std::int64_t, std::int64_t, std::int64_t, const char*, const char*) = nullptr;
    void (*schemaNote_)(void*, const char*, const char*) = nullptr;
};

}  // namespace mwxv
