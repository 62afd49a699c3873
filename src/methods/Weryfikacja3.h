#pragma once
#include "ValidationRequest.h"

namespace zv {

bool Weryfikacja3(ValidationRequest& form);

}  // namespace zv
