#include "ValidationRequest.h"

namespace zv {

// Placeholder until the document preparation lands.
bool ValidationRequest::PrepareDocument() { return false; }
void ValidationRequest::CompleteSchemaPath() {}

}  // namespace zv
