#include "Reasons.h"

namespace zv::messages {

std::string ReasonFor(const EngineError& error) {
    if (error.path.empty()) return error.message;
    return error.path + ": " + error.message;
}

}  // namespace zv::messages
