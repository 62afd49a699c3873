#include "FormName.h"

namespace zv::batch {

std::string FormName(const FormState& fields) { return fields.ed_NameSpace; }

}  // namespace zv::batch
