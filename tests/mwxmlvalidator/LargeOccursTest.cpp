// Bounds of hundreds and thousands of occurrences, which the library counts
// itself instead of having Xerces-C unroll them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "autostring/AutoString.hpp"
#include "mwxmlvalidator/mwXmlValidator.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(ZV_TEST_DATA) + "/mwxmlvalidator/";

struct Reported {
    std::int64_t line;
    std::int64_t column;
    std::string path;
    std::string reason;
};

struct Verdict {
    int32_t status = 0;
    int32_t line = 0;
    int32_t column = 0;
    std::string message;
    std::vector<Reported> every;  // with everyErrors only
};

void OnError(void* context, int64_t line, int64_t column, int64_t, const char* path, const char* reason) {
    static_cast<std::vector<Reported>*>(context)->push_back(Reported{line, column, path, reason});
}

Verdict Check(const std::string& xml, const std::string& schema, bool everyError = false,
              const TValidationLimits* limits = nullptr) {
    TValidationResult result{};
    Verdict v;
    TValidationControl control{};
    control.Size = sizeof control;
    control.Context = &v.every;
    control.Error = everyError ? &OnError : nullptr;
    const std::u16string xml16 = zv::autostring::ToUtf16(xml);
    const std::u16string schema16 = zv::autostring::ToUtf16(schema);
    ValidateFilePathControlled(xml16.c_str(), schema16.c_str(), &result, limits, &control);
    v.status = result.StatusCode;
    v.line = result.LineNumer;
    v.column = result.LinePosition;
    v.message = zv::autostring::ToUtf8(result.ErrorMessage);
    zvAutoStringFree(result.ErrorMessage);
    zvAutoStringFree(result.SourceUri);
    return v;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A document written to the temporary folder; its path.
std::string Written(const std::string& text) {
    const fs::path path =
        fs::temp_directory_path() / ("zv-large-occurs-" + std::to_string(std::hash<std::string>{}(text)) + ".xml");
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// A fixture with one edit.
std::string Variant(const std::string& fixture, const std::string& from, const std::string& to) {
    std::string text = Read(kData + fixture);
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return Written(text);
}

const std::string kSchema = kData + "large-occurs.xsd";
const std::string kRowLimit = "/Faktura/Fa: element 'Wiersz' wystąpił 502 razy, a dozwolone jest najwyżej 501";

TEST(LargeOccurs, CountsEachBoundUnderItsOwnParent) {
    struct {
        const char* name;
        std::string xml;
        int32_t status;
        int32_t line;  // 0: not checked
        int32_t column;
        std::string message;  // exact, or "~" + a part
    } const cases[] = {
        // 501 rows, 3 rows under the other parent, 501 iterations of the
        // group (835 elements: each third leaves out its Wartosc).
        {"every bound reached", kData + "large-occurs-at-limit.xml", MWXV_VALID, 0, 0, ""},
        // Reported where Xerces reports a content error: at the end tag.
        {"one row too many", kData + "large-occurs-over-limit.xml", MWXV_INVALID, 507, 8, kRowLimit},
        {"one group iteration too many",
         Variant("large-occurs-at-limit.xml", "  </Korekta>", "<Klucz>nadmiar</Klucz>\n  </Korekta>"), MWXV_INVALID,
         1011, 13,
         "/Faktura/Korekta: grupa elementów ('Klucz', 'Wartosc') wystąpiła 502 razy, a dozwolone jest najwyżej 501 "
         "(nadmiarowe powtórzenie zaczyna element 'Klucz')"},
        // The same element under the other parent keeps its own small bound,
        // which Xerces checks itself.
        {"fourth row under the other parent",
         Variant("large-occurs-at-limit.xml", "<Wiersz>2</Wiersz><Wiersz>3</Wiersz>",
                 "<Wiersz>2</Wiersz><Wiersz>3</Wiersz><Wiersz>4</Wiersz>"),
         MWXV_INVALID, 0, 0, "~/Faktura/Korekta: element 'Wiersz' nie może wystąpić w tym miejscu"},
        // A child that breaks the model before the excess is the one reported.
        {"earlier error first", Variant("large-occurs-over-limit.xml", "<Opis>o</Opis>", ""), MWXV_INVALID, 507, 8,
         "~/Faktura/Fa: element 'Uwagi' nie może wystąpić w tym miejscu"},
        // The element as the document writes it.
        {"prefixed",
         Written(std::regex_replace(std::regex_replace(Read(kData + "large-occurs-over-limit.xml"),
                                                       std::regex("<(/?)([A-Z])"), "<$1w:$2"),
                                    std::regex("xmlns="), "xmlns:w=")),
         MWXV_INVALID, 507, 10, "/w:Faktura/w:Fa: element 'w:Wiersz' wystąpił 502 razy, a dozwolone jest najwyżej 501"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict v = Check(c.xml, kSchema);
        EXPECT_EQ(v.status, c.status) << v.message;
        if (c.line != 0) {
            EXPECT_EQ(v.line, c.line);
            EXPECT_EQ(v.column, c.column);
        }
        if (c.message.compare(0, 1, "~") == 0)
            EXPECT_NE(v.message.find(c.message.substr(1)), std::string::npos) << v.message;
        else
            EXPECT_EQ(v.message, c.message);
    }
}

// With every error wanted, the excess is one of them, in document order,
// with its element's path; the record holds the first.
TEST(LargeOccurs, ExcessGoesThroughTheErrorListInDocumentOrder) {
    const std::string xml = Variant("large-occurs-over-limit.xml", "<Wiersz>502</Wiersz>", "<Wiersz>x</Wiersz>");
    const Verdict v = Check(xml, kSchema, true);
    EXPECT_EQ(v.status, MWXV_INVALID);
    ASSERT_EQ(v.every.size(), 2u);
    EXPECT_EQ(v.every[0].line, 506);
    EXPECT_EQ(v.every[0].path, "/Faktura/Fa/Wiersz[502]");
    EXPECT_EQ(v.every[1].line, 507);
    EXPECT_EQ(v.every[1].path, "/Faktura/Fa");
    EXPECT_EQ(v.every[1].path + ": " + v.every[1].reason.substr(v.every[1].reason.find("element")), kRowLimit);
    EXPECT_EQ(v.line, 506);
}

// The schema documents are kept for the second compilation by what was asked
// for: an import without a location is not the schema itself, which has the
// same base address.
TEST(LargeOccurs, ImportWithoutLocationIsNotTakenForTheSchema) {
    const std::string xml = Written("<Faktura xmlns=\"http://zvsondrex.test/wiersze\"/>");
    const Verdict v = Check(xml, kData + "import-without-location.xsd");
    EXPECT_EQ(v.status, MWXV_VALID) << v.message;
}

// Large bounds that one element's children cannot tell (here a bounded group
// beside a wildcard) are compiled as written, under the budget, and the
// message says why it ran out.
TEST(LargeOccurs, BoundsItCannotCountStillMeetTheBudget) {
    const TValidationLimits tight{300, 0, 0};
    const Verdict v = Check(kData + "explosive.xml", kData + "explosive-maxoccurs-group.xsd", false, &tight);
    EXPECT_EQ(v.status, MWXV_SCHEMA_TOO_LARGE);
    EXPECT_NE(v.message.find("minOccurs/maxOccurs"), std::string::npos) << v.message;
    EXPECT_NE(v.message.find("\"IXMLDOM\""), std::string::npos) << v.message;
}

// A bound of millions in a model without an optional or repeated group (here
// in a type derived by restriction, which is compiled as written) is one
// counting leaf of Xerces' automaton: checked, not refused as too large.
TEST(LargeOccurs, ABoundXercesCountsItselfIsCompiledAsWritten) {
    const std::string schema = kData + "large-occurs-restriction.xsd";
    const std::string open = "<Rejestr xmlns=\"http://zvsondrex.test/restriction\"><Wiersz>1</Wiersz>";
    struct {
        const char* name;
        std::string xml;
        int32_t status;
    } const cases[] = {
        {"valid", Written(open + "<Wiersz>2</Wiersz></Rejestr>"), MWXV_VALID},
        {"another element", Written(open + "<Inny/></Rejestr>"), MWXV_INVALID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict v = Check(c.xml, schema);
        EXPECT_EQ(v.status, c.status) << v.message;
    }
}

// A bound inside a bounded group unrolls to millions of states, which would
// take gigabytes before Xerces could be stopped: refused before it starts.
TEST(LargeOccurs, AnAutomatonOfMillionsOfStatesIsRefusedBeforeItIsBuilt) {
    const Verdict v = Check(kData + "explosive.xml", kData + "explosive-nested-bounds.xsd", false);
    EXPECT_EQ(v.status, MWXV_SCHEMA_TOO_LARGE);
    EXPECT_NE(v.message.find("limit pamięci"), std::string::npos) << v.message;
    EXPECT_NE(v.message.find("\"IXMLDOM\""), std::string::npos) << v.message;
}

}  // namespace
