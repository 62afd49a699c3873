#pragma once
#include <string>

#include "ValidationRequest.h"

namespace zv {

namespace automation {
class Registry;
}

// The "MSXML6" method: drives the schema cache and the DOM document by
// late-bound automation, with the schema cache attached before the load so
// that the load validates. True only for a document found valid.
bool Weryfikacja1(ValidationRequest& form);

// The same, making its objects from `registry` instead of the program's own.
bool Weryfikacja1(ValidationRequest& form, const automation::Registry& registry);

// The version part of both program identifiers: "6.0".
std::string MsxmlVersion();

}  // namespace zv
