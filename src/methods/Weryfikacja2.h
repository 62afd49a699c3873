#pragma once
#include "ValidationRequest.h"

namespace zv {

bool Weryfikacja2(ValidationRequest& form);

}  // namespace zv
