#pragma once
#include <string_view>

namespace zv::rules {

// An element whose type collapses white space as xs:token does, and the
// type's maxLength (0: none).
struct TokenElement {
    const char* name;  // local name; null ends a list
    int maxLength;
};

// The token-typed elements of the form with this namespace, by local name
// (a name declared with another type anywhere in the form is left out);
// null for a form not known. Made from the form schemas by
// scripts/make-token-table.py.
const TokenElement* TokenElementsFor(std::string_view rootNamespace);

}  // namespace zv::rules
