#pragma once
#include <stdexcept>
#include <string>

namespace zv {

// What a method that this build lacks does: it raises an error, so it is
// shown and never taken for a verdict.
[[noreturn]] inline void ThrowNotBuilt(const std::string& methodCaption) {
    throw std::runtime_error("Metoda \"" + methodCaption + "\" is not available in this build");
}

}  // namespace zv
