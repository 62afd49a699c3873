#pragma once
#include "ValidationRequest.h"
#include "mwxmlvalidator/mwXmlValidator.h"

namespace zv {

// The validator library's entry point, as Weryfikacja3 calls it: with the
// request's stop flag, progress and, when wanted, every error.
using ValidateFilePathFunction = decltype(&ValidateFilePathControlled);

// "Validate.dll": prepares the document, then has the validator library check
// the XML file against the schema field's file and shows its verdict. True
// only when the library found the file valid.
bool Weryfikacja3(ValidationRequest& form);

// The same with another function in the library's place (tests use it for
// statuses and texts the real library never gives).
bool Weryfikacja3(ValidationRequest& form, ValidateFilePathFunction validate);

}  // namespace zv
