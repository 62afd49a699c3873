// The validator library reads a document under every name of its
// single-byte encoding that Xerces-C reads on Linux (through ICU), on
// Windows too, where Xerces' own transcoder knows only the names in the
// system's MIME database. Built without the shared test support, so it
// runs for Windows too.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "autostring/AutoString.hpp"
#include "mwxmlvalidator/mwXmlValidator.h"

namespace {

using zv::autostring::ToUtf16;
using zv::autostring::ToUtf8;

struct Named {
    const char* name;
    std::string value;  // in the encoding
    std::string utf8;   // as it must read
};

// The value is no place the schema allows, so the report quotes it as read.
TEST(EncodingNames, EveryNameReadsTheValueAlike) {
    const std::string polish1250 = "G\xEA\x9Cla Ja\x9F\xF1", polish852 = "G\xA9\x98la Ja\xAB\xE4",
                      polishIso = "G\xEA\xB6la Ja\xBC\xF1", polish = "Gęśla Jaźń";
    const Named cases[] = {
        {"windows-1250", polish1250, polish},
        {"cp1250", polish1250, polish},
        {"CP852", polish852, polish},
        {"IBM852", polish852, polish},
        {"ISO-8859-2", polishIso, polish},
        {"latin2", polishIso, polish},
        {"ISO8859-2", polishIso, polish},
        {"CP850", "Caf\x82 M\x81ller", "Café Müller"},
        {"IBM437", "Caf\x82 M\x81ller", "Café Müller"},
        {"KOI8-R", "\xED\xCF\xD3\xCB\xD7\xC1", "Москва"},
        {"CP866", "\x8C\xAE\xE1\xAA\xA2\xA0", "Москва"},
        {"windows-1257", "\xD9\xF3\x64zka", "Łódzka"},
        {"CP775", "\xAD\xA2\x64zka", "Łódzka"},
        // A byte windows-1250 leaves undefined reads as the C1 control of its
        // number, as ICU reads it on Linux.
        {"windows-1250", "G\x98", "G\xC2\x98"},
    };
    const std::string schema = std::string(ZV_TEST_DATA) + "/encodings/deklaracja.xsd";
    const std::string path = ::testing::TempDir() + "zv-encoding-name.xml";
    for (const Named& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"" << c.name << "\"?>\n"
            << "<Deklaracja xmlns=\"http://zv.example/kodowanie/1/\"><Podmiot Rodzaj=\"osoba fizyczna\">"
            << "<Nazwa>x</Nazwa><Miejscowosc>" << c.value << "</Miejscowosc></Podmiot><Kwota>1</Kwota></Deklaracja>\n";
        TValidationResult result{};
        const std::u16string xml16 = ToUtf16(path), schema16 = ToUtf16(schema);
        const int32_t status = ValidateFilePath(xml16.c_str(), schema16.c_str(), &result);
        const std::string message = ToUtf8(result.ErrorMessage);
        zvAutoStringFree(result.ErrorMessage);
        zvAutoStringFree(result.SourceUri);
        EXPECT_EQ(status, MWXV_INVALID) << message;
        EXPECT_NE(message.find("wartość '" + c.utf8 + "' jest niedozwolona"), std::string::npos) << message;
    }
    std::remove(path.c_str());
}

}  // namespace
