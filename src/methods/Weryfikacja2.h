#pragma once
#include "ValidationRequest.h"
#include "XsdServices.h"

namespace zv {

// The "IXMLDOM" method: prepares the document, loads it, adds the schema
// field's schema under the namespace field and validates. True only when the
// file was found valid; every outcome has been shown in one message.
bool Weryfikacja2(ValidationRequest& form);
bool Weryfikacja2(ValidationRequest& form, XsdServices& services);

}  // namespace zv
