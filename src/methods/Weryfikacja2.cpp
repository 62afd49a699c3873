#include "Weryfikacja2.h"

#include "NotBuilt.h"

namespace zv {

bool Weryfikacja2(ValidationRequest&) { ThrowNotBuilt("IXMLDOM"); }

}  // namespace zv
