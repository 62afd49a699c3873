#pragma once
// What one check reports, and the one way a check ends early.
#include <cstdint>
#include <string>

#include "mwXmlValidator.h"

namespace mwxv {

struct Outcome {
    std::int32_t status = MWXV_VALID;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string message;
    std::string source;
};

// Thrown, caught at the border.
struct Failure {
    Outcome outcome;
};

[[noreturn]] inline void Fail(std::int32_t status, std::string message, std::string source = {},
                              std::uint64_t line = 0, std::uint64_t column = 0) {
    Failure failure;
    failure.outcome.status = status;
    failure.outcome.message = std::move(message);
    failure.outcome.source = std::move(source);
    failure.outcome.line = line;
    failure.outcome.column = column;
    throw failure;
}

}  // namespace mwxv
