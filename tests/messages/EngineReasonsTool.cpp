// engine-reasons SCHEMA DOCUMENT: validates the document with libxml2 (the
// streaming reader, as the window's default method does) and with Xerces-C
// (SAX, full schema checking), and prints every error the two engines
// report as one JSON line: {"engine":...,"code":N,"reason":...,"english":...}.
// The reasons come from ReasonFor on the engine's code and values, so the
// share of Polish reasons can be measured without the validators (see
// scripts/reason-coverage.py --engines).

#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>
#include <xercesc/framework/XMLGrammarPool.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLMsgLoader.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdio>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "cli/JsonString.h"
#include "messages/Reasons.h"

namespace {

using zv::messages::EngineError;
namespace X = XERCES_CPP_NAMESPACE;

// Writes one record. The engine name goes in unescaped, so callers must pass a literal that needs
// no JSON escaping; the reason and the message go through JsonString, which adds their quotes as
// well. The flush after each line keeps what was already reported if a later step ends the
// process.
void Print(const char* engine, const EngineError& error) {
    std::cout << "{\"engine\":\"" << engine << "\",\"code\":" << error.code << ",\"reason\":" << zv::cli::JsonString(zv::messages::ReasonFor(error))
              << ",\"english\":" << zv::cli::JsonString(error.message) << "}\n"
              << std::flush;
}

// --- libxml2 ---------------------------------------------------------------

void Libxml2Error(void*, xmlErrorPtr raw) {
    // The engine field is not assigned, so the record reaches ReasonFor with the default engine of
    // EngineError.
    EngineError error;
    error.domain = raw->domain;
    error.code = raw->code;
    // libxml2 leaves these pointers null when an error carries no such value, and building a
    // std::string from null is undefined, so null becomes an empty string.
    error.str1 = raw->str1 ? raw->str1 : "";
    error.str2 = raw->str2 ? raw->str2 : "";
    error.str3 = raw->str3 ? raw->str3 : "";
    error.int1 = raw->int1;
    error.message = raw->message ? raw->message : "";
    while (!error.message.empty() && error.message.back() == '\n') error.message.pop_back();
    // Without the document's prefixes at hand, the local name stands for the element.
    static const std::regex subject(R"(^Element '(?:\{[^}]*\})?([^']*)')");
    // The match holds iterators into error.message, so the message must be trimmed before the
    // search and left alone until the group is copied. "Element '{urn:t}K_19': ..." gives K_19; a
    // message that does not start this way leaves element empty.
    std::smatch match;
    if (std::regex_search(error.message, match, subject)) error.element = match[1].str();
    Print("libxml2", error);
}

// Sends the errors of three stages to one handler: compiling the schema, validating, and parsing
// the document.
void RunLibxml2(const std::string& schemaPath, const std::string& documentPath) {
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schemaPath.c_str());
    xmlSchemaSetParserStructuredErrors(parser, Libxml2Error, nullptr);
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    // The handler has already printed why the schema failed, and the document is not read without
    // one.
    if (schema == nullptr) return;
    xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(valid, Libxml2Error, nullptr);
    xmlTextReaderPtr reader = xmlReaderForFile(documentPath.c_str(), nullptr, XML_PARSE_NONET);
    if (reader != nullptr) {
        xmlTextReaderSetStructuredErrorHandler(reader, Libxml2Error, nullptr);
        // Validation has to be attached before the first read, because the reader refuses it once
        // parsing has begun.
        xmlTextReaderSchemaValidateCtxt(reader, valid, 0);
        // Reading drives the validation: 1 means another node, 0 the end and -1 a failure. A
        // validity error alone does not end the loop.
        while (xmlTextReaderRead(reader) == 1) {
        }
        // The reader uses the validation context and that context uses the schema, so they are
        // released in this order.
        xmlFreeTextReader(reader);
    }
    xmlSchemaFreeValidCtxt(valid);
    xmlSchemaFree(schema);
}

// --- Xerces-C --------------------------------------------------------------

std::string Utf8(const XMLCh* text) {
    if (text == nullptr) return "";
    // The transcoder owns its buffer, so the return copies the text before the buffer goes away.
    X::TranscodeToStr utf8(text, "UTF-8");
    return reinterpret_cast<const char*>(utf8.str());
}

// The parameters of a Xerces message, recovered from its text by its
// catalog template ("... '{0}' ... '{1}'").
std::vector<std::string> Parameters(X::XMLMsgLoader* loader, unsigned code, const std::string& text) {
    // One element more than the 1023 characters asked for, to hold the terminating zero.
    XMLCh buffer[1024];
    // Without a template the result is empty rather than four empty strings, and the caller then
    // leaves str1 to str4 untouched.
    if (loader == nullptr || !loader->loadMsg(code, buffer, 1023)) return {};
    const std::string form = Utf8(buffer);
    std::string regex = "^";
    // Remembers which placeholder each group stands for, since a template may name them out of
    // order: "'{1}' in '{0}'" gives 1, 0, so the first group goes to values[1].
    std::vector<int> order;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '{' && i + 2 < form.size() && form[i + 2] == '}' && form[i + 1] >= '0' && form[i + 1] <= '3') {
            regex += "(.*)";
            order.push_back(form[i + 1] - '0');
            i += 2;
            continue;
        }
        // Literal characters with a meaning in regular expressions are escaped so that the
        // template's own text matches itself.
        if (std::string("\\^$.|?*+()[]{}").find(form[i]) != std::string::npos) regex += '\\';
        regex += form[i];
    }
    std::smatch match;
    std::vector<std::string> values(4);
    if (!std::regex_match(text, match, std::regex(regex + "$"))) return values;
    // Group 0 is the whole match, hence i + 1. A placeholder used twice keeps its last group.
    for (std::size_t i = 0; i < order.size(); ++i) values[static_cast<std::size_t>(order[i])] = match[i + 1].str();
    return values;
}

// Overrides the reporter callback because it receives the numeric code and the message domain,
// which a SAX error handler does not get.
class CodeParser : public X::SAXParser {
public:
    void error(const unsigned int code, const XMLCh* const domain, const X::XMLErrorReporter::ErrTypes, const XMLCh* const text,
               const XMLCh* const, const XMLCh* const, const XMLFileLoc, const XMLFileLoc) override {
        EngineError error;
        const bool validity = X::XMLString::equals(domain, X::XMLUni::fgValidityDomain);
        const bool datatype = X::XMLString::equals(domain, X::XMLUni::fgExceptDomain);
        error.engine = validity   ? EngineError::Engine::XercesValidity
                       : datatype ? EngineError::Engine::XercesDatatype
                                  : EngineError::Engine::XercesParser;
        error.code = static_cast<int>(code);
        error.message = Utf8(text);
        // The datatype errors are read from their text by ReasonFor itself.
        const std::vector<std::string> values =
            datatype ? std::vector<std::string>() : Parameters(validity ? validity_ : errors_, code, error.message);
        if (values.size() == 4) {
            error.str1 = values[0];
            error.str2 = values[1];
            error.str3 = values[2];
            error.str4 = values[3];
        }
        Print("xerces", error);
    }

private:
    // Both catalogs are loaded while the parser is constructed, so Initialize must have run
    // before.
    X::XMLMsgLoader* validity_ = X::XMLPlatformUtils::loadMsgSet(X::XMLUni::fgValidityDomain);
    X::XMLMsgLoader* errors_ = X::XMLPlatformUtils::loadMsgSet(X::XMLUni::fgXMLErrDomain);
};

void RunXerces(const std::string& schemaPath, const std::string& documentPath) {
    X::XMLPlatformUtils::Initialize();
    {
        // The inner block destroys the parser and the handler before Terminate shuts down the
        // library they depend on.
        CodeParser parser;
        X::HandlerBase quiet;  // the errors arrive through CodeParser::error
        // SAXParser registers itself as the scanner's error reporter only when it is given a
        // handler; without this call CodeParser::error would not be reached.
        parser.setErrorHandler(&quiet);
        parser.setDoNamespaces(true);
        parser.setDoSchema(true);
        parser.setValidationScheme(X::SAXParser::Val_Always);
        parser.setValidationSchemaFullChecking(true);
        parser.setExitOnFirstFatalError(true);
        try {
            // The last argument caches the grammar, and the next call makes the parse use that
            // cached copy.
            if (parser.loadGrammar(schemaPath.c_str(), X::Grammar::SchemaGrammarType, true) != nullptr) {
                parser.useCachedGrammarInParse(true);
                parser.parse(documentPath.c_str());
            } else {
                // Failures of the run itself go to stderr, so stdout holds nothing but JSON lines.
                std::cerr << "xerces: the schema did not load\n";
            }
        } catch (const X::XMLException& failure) {
            std::cerr << "xerces: " << Utf8(failure.getMessage()) << "\n";
        } catch (...) {
            // What it reported before it gave up has been printed.
        }
    }
    X::XMLPlatformUtils::Terminate();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: engine-reasons SCHEMA DOCUMENT [libxml2|xerces]\n";
        return 2;
    }
    const std::string only = argc == 4 ? argv[3] : "";
    if (only.empty() || only == "libxml2") RunLibxml2(argv[1], argv[2]);
    if (only.empty() || only == "xerces") RunXerces(argv[1], argv[2]);
    // Zero says that the tool ran, not that the document is valid; the findings are in the output
    // alone.
    return 0;
}
