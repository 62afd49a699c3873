#pragma once
#include <string_view>
#include <vector>

namespace zv::rules {

// How a JPK structure's control element is computed from its rows, as the
// element's documentation in the structure's schema says.
struct ControlTerm {
    const char* element;  // a child of the row
    int sign;             // +1 added, -1 subtracted
};

struct ControlTotal {
    const char* element;  // the control element (in the ...Ctrl block)
    const char* row;      // the row element counted or summed
    bool count;           // true: the number of rows; false: a sum of terms
    std::vector<ControlTerm> terms;
    // Rows whose TypDokumentu is FP are left out.
    bool withoutFP = false;
    // Only rows whose (single) term has this sign: +1 positive, -1 negative
    // (then taken as its absolute value); 0 every row.
    int onlySign = 0;
};

// The control totals of the JPK structure with this namespace; empty for a
// structure we know no rule of (or no JPK at all).
const std::vector<ControlTotal>& ControlTotalsFor(std::string_view rootNamespace);

// Whether the namespace is one of the JPK structures the program ships.
bool IsJpkNamespace(std::string_view rootNamespace);

}  // namespace zv::rules
