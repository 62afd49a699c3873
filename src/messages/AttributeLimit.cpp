/*
 * Builds the Polish sentences that refuse a document, each naming the element at fault and the
 * limit it passed.
 */
#include "AttributeLimit.h"

#include "ReasonText.h"

namespace zv::messages {

std::string TooManyAttributesReason(const std::string& element) {
    return "Element " + text::Quoted(element) + " ma więcej niż dopuszczalne " + std::to_string(kMaxAttributes) +
           " atrybutów.";
}

// The ending of "atrybuty" is fixed text that suits 32; a new value of kMaxDefaultedAttributes may
// need "atrybutów" instead.
std::string TooManyDefaultsReason(const std::string& element) {
    return "DTD dokumentu nadaje elementowi " + text::Quoted(element) + " więcej niż dopuszczalne " +
           std::to_string(kMaxDefaultedAttributes) + " atrybuty z wartością domyślną.";
}

std::string TooManyNamespacesReason(const std::string& element) {
    return "W elemencie " + text::Quoted(element) + " obowiązuje więcej niż dopuszczalne " +
           std::to_string(kMaxAttributes) + " deklaracji przestrzeni nazw.";
}

}  // namespace zv::messages
