#include "Weryfikacja1.h"

#include "NotBuilt.h"

namespace zv {

bool Weryfikacja1(ValidationRequest&) { ThrowNotBuilt("MSXML6"); }

}  // namespace zv
