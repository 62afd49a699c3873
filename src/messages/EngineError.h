#pragma once
#include <string>
#include <vector>

namespace zv::messages {

// What an engine reported, as values: the code and the values it filled in,
// and where in the document it belongs. The engine's own text is kept for
// the codes that have no translation.
struct EngineError {
    // XercesDatatype: what Xerces reports in its exception domain
    // (XMLUni::fgExceptDomain), the datatype validator's value errors among
    // them; their codes are XMLExcepts::Codes and collide with the others'.
    enum class Engine { Libxml2, XercesValidity, XercesParser, XercesDatatype };
    Engine engine = Engine::Libxml2;
    int domain = 0;  // libxml2's xmlErrorDomain; unused for Xerces
    int code = 0;    // libxml2's xmlParserErrors, or Xerces' XMLValid::Codes / XMLErrs::Codes / XMLExcepts::Codes
    std::string str1, str2, str3, str4;  // the values the engine put into its message, UTF-8
    int int1 = 0;
    std::string message;  // the engine's own text, UTF-8, without a trailing line break
    std::string element;  // the element as the document writes it ("tns:K_19"); empty when none applies
    std::string path;     // "/tns:JPK/tns:SprzedazWiersz[12345]/tns:K_19"; empty when none applies
    // What the schema allows where the engine's own text does not say it
    // (Xerces names neither an enumeration's values nor an element's fixed
    // value): filled in by the caller from the grammar, else empty.
    std::vector<std::string> allowed;
    // The attribute whose value `allowed` is about; empty for an element's.
    std::string attribute;
    std::string fixedValue;
};

}  // namespace zv::messages
