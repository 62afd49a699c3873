#include "FindDeclarationNode.h"

#include <array>
#include <string_view>

namespace zv {

namespace {
constexpr std::array<std::string_view, 7> DeclarationNames = {
    "Deklaracja", "ZgloszenieZaw", "ZgloszenieRej", "ZgloszenieNIP", "Dokument", "Wniosek", "JPK",
};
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
    }
    if (report && result == nullptr)
        view.ShowMessage("Nie odnaleziono bloku właściwego dla dokumentów klasy deklaracji XML.");
    return result;
}

}  // namespace zv
