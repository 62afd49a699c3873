/*
 * Tests a single element against the known document kinds: the listed names match by local name
 * alone, "Faktura" only together with a known namespace. A match returns the caller's own pointer,
 * not a copy.
 */
#include "FindDeclarationNode.h"

#include <array>
#include <string_view>

namespace zv {

namespace {
constexpr std::array<std::string_view, 7> DeclarationNames = {
    "Deklaracja", "ZgloszenieZaw", "ZgloszenieRej", "ZgloszenieNIP", "Dokument", "Wniosek", "JPK",
};

// KSeF e-invoices are documents the program knows too: their root is
// "Faktura" in the namespace of FA (2), FA (3) or FA_RR (1).
constexpr std::array<std::string_view, 3> InvoiceNamespaces = {
    "http://crd.gov.pl/wzor/2023/06/29/12648/",
    "http://crd.gov.pl/wzor/2025/06/25/13775/",
    "http://crd.gov.pl/wzor/2026/03/06/14189/",
};

// The namespace must match to the character, trailing slash included; a "Faktura" from elsewhere
// fails.
bool IsKsefInvoice(const xml::Element& node) {
    if (node.localName != "Faktura") return false;
    for (std::string_view uri : InvoiceNamespaces)
        if (node.namespaceURI == uri) return true;
    return false;
}
}  // namespace

const xml::Element* FindDeclarationNode(FormView& view, const xml::Element* node, bool report) {
    const xml::Element* result = nullptr;
    if (node != nullptr) {
        for (std::string_view name : DeclarationNames) {
            if (node->localName == name) {
                result = node;
                break;
            }
        }
        if (result == nullptr && IsKsefInvoice(*node)) result = node;
    }
    // A null node ends up here like an unknown name, so with `report` it brings the same message.
    if (report && result == nullptr)
        view.ShowMessage("Nie odnaleziono bloku właściwego dla dokumentów klasy deklaracji XML.");
    return result;
}

}  // namespace zv
