#pragma once
#include "ValidationRequest.h"

namespace zv {

bool Weryfikacja1(ValidationRequest& form);

}  // namespace zv
