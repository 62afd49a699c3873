#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ErrorSpill.h"

namespace zv::errorreport {

// Errors that say the same thing of the same element, whatever the row and
// value: "K_19: wartość nie pasuje do typu TKwotowy; część dziesiętną
// oddziela się kropką, nie przecinkiem - 1660 wierszy".
struct ErrorGroup {
    std::string element;  // "K_19"; empty when no element applies
    std::string reason;   // the reason with the values it quotes left out
    std::uint64_t count = 0;
    bool allInRows = true;  // every error of the group lies in a ledger row
    FoundError first;       // the first error of the group, in document order

    // "K_19: <reason> - 1660 wierszy" (rows when every error lies in one,
    // else "1660 błędów").
    std::string Label() const;
};

// The reason as a group compares it: the path in front, the values in
// quotes and the worked examples in brackets ("(np. 12.50)", "(tu: ...)")
// left out, so the same slip in a thousand rows reads as one.
std::string GroupReason(const FoundError& error);

// The groups of every error in `spill`, in the order of their first error.
std::vector<ErrorGroup> GroupErrors(const ErrorSpill& spill);

// "1 wiersz", "3 wiersze", "5 wierszy"; "1 błąd", "3 błędy", "5 błędów".
std::string CountOf(std::uint64_t n, const char* one, const char* few, const char* many);

}  // namespace zv::errorreport
