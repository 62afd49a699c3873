// Xerces-C run straight on one schema and one instance, configured as the
// "Validate.dll" library configures it (full schema checking, identity
// constraints, several imports of one namespace, only the schema given), so
// that scripts/xsts.py can tell the library's verdict from its engine's.
// Prints one word: valid, invalid or schema-error. Exit status 0, 1, 2.
//   xsts_xerces SCHEMA.xsd INSTANCE.xml
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <cstdio>

using namespace xercesc;

namespace {

// Both overrides only count, so the parser reports problem after problem without leaving the call.
// HandlerBase's own fatalError throws. Warnings are not counted and cannot change the verdict.
struct Count : HandlerBase {
    int errors = 0;
    void error(const SAXParseException&) override { ++errors; }
    void fatalError(const SAXParseException&) override { ++errors; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xsts_xerces SCHEMA INSTANCE\n");
        // 3 stays clear of the verdict codes 0 to 2.
        return 3;
    }
    XMLPlatformUtils::Initialize();
    int status = 0;
    {
        // The inner block destroys the parser and then the pool before Terminate, because both use
        // the platform's memory manager.
        XMLGrammarPoolImpl pool(XMLPlatformUtils::fgMemoryManager);
        SAXParser parser(nullptr, XMLPlatformUtils::fgMemoryManager, &pool);
        Count count;
        parser.setErrorHandler(&count);
        parser.setDoNamespaces(true);
        parser.setValidationScheme(SAXParser::Val_Always);
        parser.setDoSchema(true);
        parser.setValidationSchemaFullChecking(true);
        parser.setIdentityConstraintChecking(true);
        parser.setHandleMultipleImports(true);
        // The grammar that loadGrammar puts into the pool (its third argument is true) is the one
        // the instance is checked against; the next setting keeps the parse from adding others.
        parser.useCachedGrammarInParse(true);
        parser.cacheGrammarFromParse(false);
        parser.setLoadSchema(false);
        parser.setLoadExternalDTD(false);
        XMLCh* schemaPath = XMLString::transcode(argv[1]);
        XMLCh* instancePath = XMLString::transcode(argv[2]);
        Grammar* grammar = nullptr;
        try {
            LocalFileInputSource schema(schemaPath);
            grammar = parser.loadGrammar(schema, Grammar::SchemaGrammarType, true);
        } catch (...) {
            grammar = nullptr;
        }
        // A grammar can come back although errors were reported, so both conditions are tested.
        if (grammar == nullptr || count.errors != 0) {
            status = 2;
        } else {
            const XMLCh* target = grammar->getTargetNamespace();
            // An instance cannot name a schema without a target namespace by namespace, so the
            // schema's own system id is set as the no-namespace location.
            if (target == nullptr || *target == 0) {
                LocalFileInputSource schema(schemaPath);
                parser.setExternalNoNamespaceSchemaLocation(schema.getSystemId());
            }
            try {
                LocalFileInputSource instance(instancePath);
                parser.parse(instance);
            } catch (...) {
                // An exception counts as one more error, so an instance that cannot be parsed ends
                // as invalid.
                ++count.errors;
            }
            status = count.errors != 0 ? 1 : 0;
        }
        // transcode hands its buffers to the caller; they are released while the platform is still
        // initialized.
        XMLString::release(&schemaPath);
        XMLString::release(&instancePath);
    }
    XMLPlatformUtils::Terminate();
    std::puts(status == 0 ? "valid" : status == 1 ? "invalid" : "schema-error");
    return status;
}
