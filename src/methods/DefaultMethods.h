#pragma once
#include "ValidationRequest.h"

namespace zv {

// The three validation methods as the window runs them.
MethodTable DefaultMethods();

}  // namespace zv
