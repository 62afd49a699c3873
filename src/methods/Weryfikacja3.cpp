#include "Weryfikacja3.h"

#include "NotBuilt.h"

namespace zv {

bool Weryfikacja3(ValidationRequest&) { ThrowNotBuilt("Validate.dll"); }

}  // namespace zv
