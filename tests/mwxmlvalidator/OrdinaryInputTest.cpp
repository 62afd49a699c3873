// Ordinary documents that a check must not turn down: a ledger full of
// "&amp;", a schema hint written without its namespace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "autostring/AutoString.hpp"
#include "mwxmlvalidator/mwXmlValidator.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(ZV_TEST_DATA) + "/mwxmlvalidator/";

struct Verdict {
    int32_t status = 0;
    std::string message;
};

int reported = 0;
void CountError(void*, int64_t, int64_t, int64_t, const char*, const char*) { ++reported; }

Verdict Check(const std::string& xml, const std::string& schema, bool everyError = false) {
    const std::u16string xml16 = zv::autostring::ToUtf16(xml);
    const std::u16string schema16 = zv::autostring::ToUtf16(schema);
    TValidationControl control{};
    control.Size = sizeof control;
    control.Error = everyError ? &CountError : nullptr;
    TValidationResult result{};
    Verdict v;
    v.status = ValidateFilePathControlled(xml16.c_str(), schema16.c_str(), &result, nullptr, &control);
    v.message = zv::autostring::ToUtf8(result.ErrorMessage);
    zvAutoStringFree(result.ErrorMessage);
    zvAutoStringFree(result.SourceUri);
    return v;
}

// The limit on entity expansions is for entities a document declares; the
// five predefined references are plain characters, however many there are,
// with or without a document type declaration.
TEST(OrdinaryInput, PredefinedReferencesBeyondTheExpansionLimitAreJustCharacters) {
    const fs::path folder = fs::temp_directory_path() / "zv-dll-ampersands";
    fs::create_directories(folder);
    const std::string xsd = (folder / "lista.xsd").string();
    std::ofstream(xsd, std::ios::binary)
        << "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><xsd:element name=\"Lista\"><xsd:complexType>"
           "<xsd:sequence><xsd:element name=\"Kontrahent\" type=\"xsd:string\" maxOccurs=\"unbounded\"/>"
           "</xsd:sequence></xsd:complexType></xsd:element></xsd:schema>\n";
    struct {
        const char* name;
        const char* prolog;
    } const cases[] = {
        {"noDocumentType", ""},
        {"documentType", "<!DOCTYPE Lista [\n<!ENTITY firma \"Kowalski &amp; Syn\">\n]>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string xml = (folder / "lista.xml").string();
        {
            std::ofstream out(xml, std::ios::binary);
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << c.prolog << "<Lista>\n";
            for (int i = 0; i < 60'000; ++i) out << "<Kontrahent>Kowalski &amp; Syn &lt;&gt;&quot;&apos;</Kontrahent>\n";
            out << "</Lista>\n";
        }
        const Verdict v = Check(xml, xsd);
        EXPECT_EQ(v.status, MWXV_VALID) << v.message;
    }
    fs::remove_all(folder);
}

// xsi:schemaLocation="deklaracja.xsd" (one token, no namespace) is a hint
// the check never follows: the schema given decides, as with the other
// methods.
TEST(OrdinaryInput, ASchemaLocationWithoutItsNamespaceDoesNotTurnTheVerdict) {
    const std::string oneToken = kData + "deklaracja-schemaLocation-bez-pary.xml";
    const fs::path folder = fs::temp_directory_path() / "zv-dll-hint";
    fs::create_directories(folder);
    // The same hint read by the general scanner (a document type declaration).
    const std::string withDoctype = (folder / "deklaracja.xml").string();
    {
        std::ifstream in(oneToken, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text.insert(text.find("<Deklaracja"), "<!DOCTYPE Deklaracja>\n");
        std::ofstream(withDoctype, std::ios::binary) << text;
    }
    struct {
        const char* name;
        std::string xml;
        bool everyError;
    } const cases[] = {
        {"firstError", oneToken, false},
        {"everyError", oneToken, true},
        {"documentType", withDoctype, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reported = 0;
        const Verdict v = Check(c.xml, kData + "deklaracja.xsd", c.everyError);
        EXPECT_EQ(v.status, MWXV_VALID) << v.message;
        EXPECT_EQ(reported, 0);
    }
    // Faults of the document are still found past the hint.
    const std::string faulty = (folder / "kwota.xml").string();
    {
        std::ifstream in(oneToken, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text.replace(text.find("1234.56"), 7, "12,50");
        std::ofstream(faulty, std::ios::binary) << text;
    }
    const Verdict v = Check(faulty, kData + "deklaracja.xsd");
    EXPECT_EQ(v.status, MWXV_INVALID) << v.message;
    EXPECT_NE(v.message.find("/Deklaracja/Kwota"), std::string::npos) << v.message;
    fs::remove_all(folder);
}

}  // namespace
