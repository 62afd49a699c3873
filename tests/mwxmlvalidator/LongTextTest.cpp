// Long texts of an element (a base64 attachment of a KSeF invoice or a JPK,
// a long description) are checked in memory that does not grow with them:
// each case runs under a document budget well below the text's own size in
// Xerces' UTF-16 buffers, and gives the verdict and message of a short one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "autostring/AutoString.hpp"
#include "mwxmlvalidator/mwXmlValidator.h"

namespace {

namespace fs = std::filesystem;

const char* const kSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:zv-long\"\n"
    "           elementFormDefault=\"qualified\">\n"
    " <xs:element name=\"Zalaczniki\"><xs:complexType><xs:choice maxOccurs=\"unbounded\">\n"
    "  <xs:element name=\"Plik\" type=\"xs:base64Binary\"/>\n"
    "  <xs:element name=\"Opis\" type=\"xs:string\"/>\n"
    "  <xs:element name=\"Uwagi\"><xs:complexType mixed=\"true\"><xs:sequence>\n"
    "   <xs:element name=\"b\" type=\"xs:string\" minOccurs=\"0\"/></xs:sequence></xs:complexType></xs:element>\n"
    "  <xs:element name=\"Skrot\"><xs:simpleType><xs:restriction base=\"xs:base64Binary\">\n"
    "   <xs:maxLength value=\"1000\"/></xs:restriction></xs:simpleType></xs:element>\n"
    "  <xs:element name=\"Staly\" type=\"xs:string\" fixed=\"x\"/>\n"
    " </xs:choice></xs:complexType></xs:element>\n"
    "</xs:schema>\n";

// Base64 of about `bytes` characters in lines of 76, as mail and KSeF write it.
std::string Base64(std::size_t bytes) {
    const std::string line = std::string(19 * 4, 'Q').replace(0, 4, "QUJD") + "\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) text += line;
    return text;
}

std::string Element(const std::string& name, const std::string& text) { return "<" + name + ">" + text + "</" + name + ">\n"; }

struct Verdict {
    int32_t status = 0;
    std::string message;
};

class LongText : public ::testing::Test {
protected:
    fs::path folder = fs::temp_directory_path() / ("zv-dll-long-text-" + std::to_string(getpid()));

    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "zalaczniki.xsd", std::ios::binary) << kSchema;
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path Write(const std::string& content) {
        const fs::path xml = folder / "zalaczniki.xml";
        std::ofstream(xml, std::ios::binary)
            << "<?xml version=\"1.0\"?>\n<Zalaczniki xmlns=\"urn:zv-long\">\n" << content << "</Zalaczniki>\n";
        return xml;
    }

    Verdict Check(const std::string& content, std::uint64_t documentBytes, const TValidationControl* control = nullptr) {
        const std::u16string xml16 = zv::autostring::ToUtf16(Write(content).string());
        const std::u16string schema16 = zv::autostring::ToUtf16((folder / "zalaczniki.xsd").string());
        const TValidationLimits limits{0, 0, documentBytes};
        TValidationResult result{};
        Verdict v;
        v.status = ValidateFilePathControlled(xml16.c_str(), schema16.c_str(), &result, &limits, control);
        v.message = zv::autostring::ToUtf8(result.ErrorMessage);
        zvAutoStringFree(result.ErrorMessage);
        zvAutoStringFree(result.SourceUri);
        return v;
    }
};

constexpr std::uint64_t kMB = 1u << 20;

TEST_F(LongText, IsCheckedInMemoryThatDoesNotGrowWithIt) {
    const std::string six = Base64(6 * kMB);
    std::string many;
    for (int i = 0; i < 20; ++i) many += Element("Plik", Base64(3 * kMB / 2));
    struct {
        const char* name;
        std::string content;
        int32_t status;
        const char* messageHas;
    } const cases[] = {
        {"base64", Element("Plik", six), MWXV_VALID, ""},
        {"base64 ending in padding", Element("Plik", six + "QQ=="), MWXV_VALID, ""},
        {"base64 in a CDATA section", Element("Plik", "<![CDATA[" + six + "]]>"), MWXV_VALID, ""},
        {"string", Element("Opis", six + "Łódź &amp; &lt;Gdańsk&gt;"), MWXV_VALID, ""},
        {"string with references", Element("Opis", six + "&amp;&#x142;" + six), MWXV_VALID, ""},
        {"text of mixed content", Element("Uwagi", six + "<b>x</b>" + six), MWXV_VALID, ""},
        {"a row of texts, together larger than the budget", many, MWXV_VALID, ""},
        {"base64 with a stray character deep inside", Element("Plik", six + "QU!D" + six), MWXV_INVALID,
         "/Zalaczniki/Plik: wartość 'QUJDQQQQ"},
        {"base64 ending short of four digits", Element("Plik", six + "QUJ"), MWXV_INVALID,
         "nie jest poprawnym zapisem Base64"},
        {"base64 whose padding leaves bits set", Element("Plik", six + "QR=="), MWXV_INVALID,
         "nie jest poprawnym zapisem Base64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict v = Check(c.content, 16 * kMB);
        EXPECT_EQ(v.status, c.status) << v.message;
        EXPECT_NE(v.message.find(c.messageHas), std::string::npos) << v.message;
    }
}

// The message of an invalid long value shows its beginning and its length,
// as the reasons show any long value.
TEST_F(LongText, AnInvalidOneIsQuotedByItsBeginningAndLength) {
    const std::string text = Base64(3 * kMB) + "!";
    const Verdict v = Check(Element("Plik", text), 16 * kMB);
    EXPECT_EQ(v.status, MWXV_INVALID);
    std::string collapsed = text;  // what the type's whitespace collapse leaves
    std::replace(collapsed.begin(), collapsed.end(), '\n', ' ');
    collapsed.erase(collapsed.find_last_not_of(' ') + 1);
    EXPECT_NE(v.message.find("'" + collapsed.substr(0, 150) + "… (obcięto, całość ma " +
                             std::to_string(collapsed.size()) + " znaków)' nie jest poprawnym zapisem Base64"),
              std::string::npos)
        << v.message;
}

// A type whose check needs the whole value, or an element whose value is
// fixed, gets Xerces' own check of it, within the default budget.
TEST_F(LongText, FacetsAndFixedValuesAreStillChecked) {
    const std::string text = Base64(2 * kMB);
    struct {
        const char* name;
        std::string content;
        const char* messageHas;
    } const cases[] = {
        {"base64 longer than its maxLength", Element("Skrot", text), "/Zalaczniki/Skrot"},
        {"string other than its fixed value", Element("Staly", text), "/Zalaczniki/Staly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict v = Check(c.content, 0);
        EXPECT_EQ(v.status, MWXV_INVALID) << v.message;
        EXPECT_NE(v.message.find(c.messageHas), std::string::npos) << v.message;
    }
}

// The progress of one call, which raises the stop flag once the reading
// has gone `stopPast` bytes into the file.
struct Reading {
    volatile int32_t stop = 0;
    std::uint64_t stopPast = 0;
    std::uint64_t read = 0;
};

void OnProgress(void* context, std::uint64_t read, std::uint64_t) {
    auto* reading = static_cast<Reading*>(context);
    reading->read = read;
    if (read > reading->stopPast) __atomic_store_n(&reading->stop, 1, __ATOMIC_RELAXED);
}

// A stop raised while a long text is read ends the call there, not once the
// text has been read to its end.
TEST_F(LongText, AStopWhileOneIsReadEndsTheCallInsideIt) {
    const std::string text = Base64(8 * kMB);
    struct {
        const char* name;
        std::string content;
    } const cases[] = {
        {"base64", Element("Plik", text)},
        {"base64 in a CDATA section", Element("Plik", "<![CDATA[" + text + "]]>")},
        {"string", Element("Opis", text)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reading reading;
        reading.stopPast = 1 * kMB;
        TValidationControl control{};
        control.Size = sizeof control;
        control.Cancel = &reading.stop;
        control.Context = &reading;
        control.Progress = &OnProgress;
        const Verdict v = Check(c.content, 0, &control);
        EXPECT_EQ(v.status, MWXV_CANCELLED) << v.message;
        EXPECT_GT(reading.read, reading.stopPast);
        EXPECT_LT(reading.read, 2 * kMB) << "read on after the stop";
    }
}

}  // namespace
