#pragma once
#include <string>

#include "runcontrol/ErrorList.h"

namespace zv::errorreport {

// What an accountant looks for in one error: the ledger row it lies in, the
// element, the value at fault and the reason without the path in front.
struct ErrorPlace {
    std::string ledgerRow;  // "SprzedazWiersz 823"; empty outside a row
    std::string element;    // "K_19", the last step of the path without prefix or position
    std::string value;      // the value the reason quotes ('12,50' -> 12,50); empty when it quotes none
    std::string reason;     // the reason with the leading "<path>: " taken off
};

// The place of `error`, read from its path and reason. The ledger row is the
// nearest step of the path (the element itself included, the document
// element not) that is a row of a ledger or invoice: a name ending in
// "Wiersz" (SprzedazWiersz, ZakupWiersz, FaWiersz, ...) or one of the JPK
// record elements (Faktura, Zamowienie, Dziennik, KontoZapis, ZOiS), with its
// position among same-named siblings (the first has none in the path: 1).
ErrorPlace PlaceOf(const FoundError& error);

}  // namespace zv::errorreport
