#pragma once
// Documents at and past the limit on an element's attributes, with what
// every method and the preparation conclude of them: the same verdict and
// the same reason from each.
#include <cstddef>
#include <string>
#include <vector>

#include "messages/AttributeLimit.h"

namespace zv::test {

struct AttributeLimitCase {
    const char* name;
    std::string xml;
    // The reason of the refusal; "" when the document is well-formed;
    // "duplicate" when it is refused for a repeated attribute, as before.
    std::string reason;
    // The line of the refusal: the element's, or the entity reference's.
    long line = 0;
};

// ` a0="" a1="" ...`, `count` of them named `prefix` and a number.
inline std::string NumberedAttributes(std::size_t count, const std::string& prefix = "a", std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < from + count; ++i) out += " " + prefix + std::to_string(i) + "=\"\"";
    return out;
}

// `<!ATTLIST x d0 CDATA 'v' ...>`, defaults for `count` attributes of x.
inline std::string Defaults(std::size_t count) {
    std::string out = "<!ATTLIST x";
    for (std::size_t i = 0; i < count; ++i) out += " d" + std::to_string(i) + " CDATA 'v'";
    return out + ">";
}

// ` xmlns:p0="urn:p0" ...`
inline std::string Declarations(std::size_t count, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < from + count; ++i)
        out += " xmlns:p" + std::to_string(i) + "=\"urn:p" + std::to_string(i) + "\"";
    return out;
}

inline std::vector<AttributeLimitCase> AttributeLimitCases() {
    constexpr std::size_t kLimit = messages::kMaxAttributes;
    const std::string tooMany = "Element 'e' ma więcej niż dopuszczalne 1000 atrybutów.";
    const std::string half = Declarations(kLimit / 2);
    return {
        {"as many attributes as the limit", "<r>\n<e" + NumberedAttributes(kLimit) + "/>\n</r>\n", ""},
        {"one attribute more than the limit", "<r>\n<e" + NumberedAttributes(kLimit + 1) + "/>\n</r>\n", tooMany, 2},
        {"far more attributes than the limit", "<r>\n<e" + NumberedAttributes(20 * kLimit) + "/>\n</r>\n", tooMany, 2},
        {"namespace declarations are not among the attributes",
         "<r>\n<e" + Declarations(3) + NumberedAttributes(kLimit) + "/>\n</r>\n", ""},
        {"attributes in a namespace are among them",
         "<r xmlns:p=\"urn:p\">\n<e" + NumberedAttributes(kLimit - 1) + NumberedAttributes(2, "p:b") + "/>\n</r>\n",
         tooMany, 2},
        {"a repeated attribute under the limit is reported as before",
         "<r>\n<e" + NumberedAttributes(kLimit - 1) + " a0=\"\"/>\n</r>\n", "duplicate"},
        {"a namespaced attribute repeated under another prefix is reported as before",
         "<r xmlns:p=\"urn:x\" xmlns:q=\"urn:x\">\n<e" + NumberedAttributes(kLimit - 2) + " p:a=\"\" q:a=\"\"/>\n</r>\n",
         "duplicate"},
        {"as many namespace declarations in force as the limit",
         "<r" + half + ">\n<e" + Declarations(kLimit / 2, kLimit / 2) + "/>\n</r>\n", ""},
        {"one declaration in force more than the limit",
         "<r" + half + ">\n<e" + Declarations(kLimit / 2 + 1, kLimit / 2) + "/>\n</r>\n",
         "W elemencie 'e' obowiązuje więcej niż dopuszczalne 1000 deklaracji przestrzeni nazw.", 2},
        {"declarations of a closed element are no longer in force",
         "<r>\n<d" + Declarations(kLimit) + "/>\n<e" + Declarations(kLimit) + "/>\n</r>\n", ""},
        {"attributes a DTD adds are among them",
         "<!DOCTYPE r [<!ATTLIST e d0 CDATA 'v' d1 CDATA 'v'>]>\n<r>\n<e" + NumberedAttributes(kLimit - 1) + "/>\n</r>\n",
         tooMany, 3},
        {"attributes a DTD adds that the element writes count once",
         "<!DOCTYPE r [<!ATTLIST e a0 CDATA 'v'>]>\n<r>\n<e" + NumberedAttributes(kLimit) + "/>\n</r>\n", ""},
        // On one line: libxml2 refuses at the declaration, Xerces at the
        // document element.
        {"a DTD giving as many defaults to an element as the limit",
         "<!DOCTYPE r [" + Defaults(messages::kMaxDefaultedAttributes) + "]><r><x/></r>\n", ""},
        {"a DTD giving one default more",
         "<!DOCTYPE r [" + Defaults(messages::kMaxDefaultedAttributes + 1) + "]><r/>\n",
         "DTD dokumentu nadaje elementowi 'x' więcej niż dopuszczalne 32 atrybuty z wartością domyślną.", 1},
        {"entity text with as many attributes as the limit",
         "<!DOCTYPE r [<!ENTITY x '<e" + NumberedAttributes(kLimit) + "/>'>]>\n<r>\n&x;\n</r>\n", ""},
        {"entity text with one attribute more than the limit",
         "<!DOCTYPE r [<!ENTITY x '<e" + NumberedAttributes(kLimit + 1) + "/>'>]>\n<r>\n&x;\n</r>\n", tooMany, 3},
        {"entity text with attributes a DTD adds past the limit",
         "<!DOCTYPE r [<!ATTLIST e d0 CDATA 'v' d1 CDATA 'v'><!ENTITY x '<e" + NumberedAttributes(kLimit - 1) +
             "/>'>]>\n<r>\n&x;\n</r>\n",
         tooMany, 3},
        {"entity text with attributes a DTD adds that it writes",
         "<!DOCTYPE r [<!ATTLIST e a0 CDATA 'v'><!ENTITY x '<e" + NumberedAttributes(kLimit) + "/>'>]>\n<r>\n&x;\n</r>\n",
         ""},
        {"entity text declaring more namespaces than the limit on top of the document's",
         "<!DOCTYPE r [<!ENTITY x '<e" + Declarations(kLimit / 2 + 1, kLimit / 2) + "/>'>]>\n<r" + half + ">\n&x;\n</r>\n",
         "W elemencie 'e' obowiązuje więcej niż dopuszczalne 1000 deklaracji przestrzeni nazw.", 3},
    };
}

}  // namespace zv::test
