// The reasons for what libxml2 really reports on a document full of the
// mistakes JPK files carry: every one is Polish, names no "{namespace}"
// and keeps none of the engine's English.

#include <gtest/gtest.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#include <string>
#include <vector>

#include "messages/Reasons.h"

namespace {

using zv::messages::EngineError;

struct Reported {
    EngineError error;
    int line = 0;
};

// The context is the vector given when the handler was registered, so it has to outlive the
// parser, the validator and the reader that report into it.
void Collect(void* context, xmlErrorPtr raw) {
    auto& out = *static_cast<std::vector<Reported>*>(context);
    EngineError error;
    error.domain = raw->domain;
    error.code = raw->code;
    error.str1 = raw->str1 ? raw->str1 : "";
    error.str2 = raw->str2 ? raw->str2 : "";
    error.str3 = raw->str3 ? raw->str3 : "";
    error.int1 = raw->int1;
    error.message = raw->message ? raw->message : "";
    while (!error.message.empty() && error.message.back() == '\n') error.message.pop_back();
    // The document writes every element with the prefix tns.
    const std::size_t close = error.message.find("}");
    // If there is no brace, close is npos and this search yields npos too, which the next
    // condition rejects. For "Element '{urn:t}K_19': ..." the text between brace and quote is
    // K_19, stored as tns:K_19.
    const std::size_t quote = error.message.find('\'', close);
    if (error.message.rfind("Element '{", 0) == 0 && close != std::string::npos && quote != std::string::npos)
        error.element = "tns:" + error.message.substr(close + 1, quote - close - 1);
    out.push_back({error, raw->line});
}

// Returns the errors in the order they were reported, those of the schema before those of the
// document. If the schema does not compile, the list holds its errors only.
std::vector<Reported> Validate(const std::string& folder) {
    std::vector<Reported> reported;
    const std::string schemaPath = folder + "/schema.xsd";
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schemaPath.c_str());
    xmlSchemaSetParserStructuredErrors(parser, Collect, &reported);
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (schema == nullptr) return reported;
    xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(valid, Collect, &reported);
    const std::string documentPath = folder + "/document.xml";
    xmlTextReaderPtr reader = xmlReaderForFile(documentPath.c_str(), nullptr, 0);
    xmlTextReaderSetStructuredErrorHandler(reader, Collect, &reported);
    xmlTextReaderSchemaValidateCtxt(reader, valid, 0);
    // The body is empty because each read parses and validates the next node, and Collect stores
    // what that turns up.
    while (xmlTextReaderRead(reader) == 1) {
    }
    xmlFreeTextReader(reader);
    xmlSchemaFreeValidCtxt(valid);
    xmlSchemaFree(schema);
    return reported;
}

TEST(EngineRuns, TypicalJpkMistakesReadInPolish) {
    const std::vector<Reported> reported = Validate(std::string(ZV_TEST_DATA) + "/messages/jpk-typical-mistakes");
    // The exact count keeps the loop below from passing on an empty or shortened list. ASSERT
    // stops here, since checking the wrong set of errors would say little.
    ASSERT_EQ(reported.size(), 15u);
    for (const Reported& one : reported) {
        const std::string reason = zv::messages::ReasonFor(one.error);
        SCOPED_TRACE(one.error.message);
        EXPECT_EQ(reason.find("{urn:"), std::string::npos);
        // These are fragments of libxml2's own wording; finding one means that English text came
        // through into the reason.
        for (const char* english : {"Element '", "is not", "The value", "Expected", "facet", "attribute '"})
            EXPECT_EQ(reason.find(english), std::string::npos) << english;
    }
}

}  // namespace
