/*
 * Checks the MSXML-style automation objects through their by-name interface: a program id makes an
 * object, and Put, Get and Call reach its members. Settings and the schemas link are written and
 * read back on the same object. The add failure and the parse error are compared with what the xsd
 * classes give for the same input directly, so their wording and positions are not written down
 * here. Each test makes its own objects, so the tests need no order among themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "automation/AutomationError.h"
#include "automation/MsxmlObjects.h"
#include "automation/Registry.h"
#include "xsdvalidator/XsdValidator.h"

namespace zv::automation {
namespace {

const std::string DataDir = std::string(ZV_TEST_DATA) + "/msxml6";

TEST(MsxmlObjects, ProgramIdsMakeTheSchemaCacheAndTheDocument) {
    const Registry& registry = DefaultRegistry();
    EXPECT_EQ(registry.Create("MSXML2.XMLSchemaCache.6.0")->TypeName(), "MSXML2.XMLSchemaCache.6.0");
    // The id is asked for as Msxml2 and the type name comes back as MSXML2: the lookup ignores
    // letter case and the object reports its own spelling.
    EXPECT_EQ(registry.Create("Msxml2.DOMDocument.6.0")->TypeName(), "MSXML2.DOMDocument.6.0");
    EXPECT_THROW(registry.Create("MSXML2.DOMDocument.3.0"), AutomationError);
}

TEST(MsxmlObjects, SettingsAreReachedByAnyLetterCase) {
    const ObjectRef document = DefaultRegistry().Create(DOMDocumentProgramId);
    const ObjectRef cache = DefaultRegistry().Create(SchemaCacheProgramId);
    struct Setting {
        ObjectRef object;
        const char* put;
        const char* get;
    };
    // Each pair spells the member one way for writing and another for reading, so both paths must
    // fold the case to reach one setting.
    const Setting settings[] = {
        {document, "async", "ASYNC"},
        {document, "validateOnParse", "validateonparse"},
        {document, "resolveExternals", "ResolveExternals"},
        {cache, "validateOnLoad", "VALIDATEONLOAD"},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.put);
        // Whatever the default is, this sequence changes the value at least twice. A Put that did
        // nothing would fail at false if the default is true, and at true if it is false.
        for (const bool value : {true, false, true}) {
            s.object->Put(s.put, value);
            EXPECT_EQ(s.object->Get(s.get), Variant(value));
        }
    }
}

TEST(MsxmlObjects, SchemasTakesOnlyASchemaCacheAndGivesItBack) {
    const ObjectRef document = DefaultRegistry().Create(DOMDocumentProgramId);
    const ObjectRef cache = DefaultRegistry().Create(SchemaCacheProgramId);

    EXPECT_TRUE(document->Get("schemas").IsEmpty());
    document->Put("Schemas", cache);
    EXPECT_EQ(document->Get("schemas"), Variant(cache));
    // An empty Variant takes the cache off again and must not count as a type mismatch.
    document->Put("schemas", Variant());
    EXPECT_TRUE(document->Get("schemas").IsEmpty());

    try {
        document->Put("schemas", document);
        FAIL() << "no error";
    } catch (const AutomationError& error) {
        EXPECT_STREQ(error.what(), "Type mismatch: MSXML2.DOMDocument.6.0 is not a MSXML2.XMLSchemaCache.6.0 object");
    }
}

// The objects pass the validator's answers through unchanged: a failure keeps
// its text, and every field of the parse error reaches its own name.
TEST(MsxmlObjects, AddFailureCarriesTheValidatorsText) {
    const std::string missing = DataDir + "/no-such-schema.xsd";
    std::string expected;
    try {
        xsd::SchemaCache direct;
        direct.add("http://zv.example/msxml6/", missing);
    } catch (const xsd::XsdError& error) {
        expected = error.what();
    }
    // If the direct add did not throw, there is no text to compare with and the rest would prove
    // nothing.
    ASSERT_FALSE(expected.empty());

    const ObjectRef cache = DefaultRegistry().Create(SchemaCacheProgramId);
    try {
        cache->Call("ADD", {"http://zv.example/msxml6/", missing});
        FAIL() << "no error";
    } catch (const AutomationError& error) {
        EXPECT_EQ(error.what(), expected);
    }
}

TEST(MsxmlObjects, ParseErrorOfAValidatingLoadGivesEachFieldByAnyLetterCase) {
    const std::string file = DataDir + "/KwotaNotADecimal.xml";
    auto directCache = std::make_shared<xsd::SchemaCache>();
    directCache->add("http://zv.example/msxml6/", DataDir + "/schema.xsd");
    xsd::Document direct;
    direct.setResolveExternals(true);
    direct.setSchemas(directCache);
    direct.load(file);
    const xsd::ParseError expected = direct.parseError();
    // With code 0 both sides could agree on an empty error, so the file must really fail first.
    ASSERT_NE(expected.errorCode, 0);

    const ObjectRef cache = DefaultRegistry().Create(SchemaCacheProgramId);
    cache->Call("add", {"http://zv.example/msxml6/", DataDir + "/schema.xsd"});
    const ObjectRef document = DefaultRegistry().Create(DOMDocumentProgramId);
    document->Put("resolveExternals", true);
    document->Put("schemas", cache);
    // An invalid file is an answer and not an error: load returns false without throwing, and the
    // details wait in parseError.
    EXPECT_EQ(document->Call("load", {file}), Variant(false));
    const ObjectRef error = document->Get("parseError").ToObject();

    EXPECT_EQ(error->Get("ErrorCode"), Variant(expected.errorCode));
    EXPECT_EQ(error->Get("REASON"), Variant(expected.reason));
    // The cast fixes the type given to Variant at 32 bits, whatever integer type the validator
    // uses for positions.
    EXPECT_EQ(error->Get("Line"), Variant(static_cast<std::int32_t>(expected.line)));
    EXPECT_EQ(error->Get("LinePos"), Variant(static_cast<std::int32_t>(expected.linepos)));
    EXPECT_EQ(error->Get("FilePos"), Variant(static_cast<std::int32_t>(expected.filepos)));
    EXPECT_EQ(error->Get("srctext"), Variant(expected.srcText));
    EXPECT_EQ(error->Get("url"), Variant(expected.url));
    // Distinct values, so a field read under another's name shows.
    EXPECT_NE(expected.line, expected.linepos);
    EXPECT_NE(expected.linepos, expected.filepos);
}

}  // namespace
}  // namespace zv::automation
