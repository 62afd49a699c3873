#pragma once
#include <stdexcept>
#include <string>

namespace zv::automation {

// A failed creation or member call. what() is the failure text the user is
// shown: the underlying failure's own text, or the layer's description of a
// name it does not know.
class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zv::automation
