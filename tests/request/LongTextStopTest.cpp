#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "DefaultMethods.h"
#include "RecordingView.h"
#include "ValidationRequest.h"

// The window's "Przerwij" while a method reads one long text (a base64
// attachment of tens of megabytes) ends the run there, with every method:
// the reading stops before the text's end, not after it.
namespace zv {
namespace {

namespace fs = std::filesystem;

struct Method {
    const char* name;
    bool xsd_1, xsd_2, xsd_3;
};

const Method Methods[] = {
    {"MSXML6", true, false, false},
    {"IXMLDOM", false, true, false},
    {"Validate.dll", false, false, true},
};

const char* const kSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:zv-long\"\n"
    "           elementFormDefault=\"qualified\">\n"
    " <xs:element name=\"Zalacznik\"><xs:complexType><xs:sequence>\n"
    "  <xs:element name=\"Nazwa\" type=\"xs:string\"/><xs:element name=\"Plik\" type=\"xs:base64Binary\"/>\n"
    " </xs:sequence></xs:complexType></xs:element>\n"
    "</xs:schema>\n";

TEST(LongTextStop, AStopWhileALongTextIsReadEndsTheRunInsideIt) {
    const fs::path folder = fs::path(::testing::TempDir()) / ("zv-long-text-stop-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "zalacznik.xsd", std::ios::binary) << kSchema;
    for (const bool cdata : {false, true}) {
        SCOPED_TRACE(cdata ? "in a CDATA section" : "as plain text");
        {
            // 48 MB: long enough for the stop to land inside whichever method reads.
            std::ofstream out(folder / "zalacznik.xml", std::ios::binary);
            out << "<?xml version=\"1.0\"?>\n<Zalacznik xmlns=\"urn:zv-long\"><Nazwa>faktura.pdf</Nazwa><Plik>"
                << (cdata ? "<![CDATA[\n" : "\n");
            const std::string line = "JVBERi0xLjcKJcOkw7zDtsOfCjIgMCBvYmoKPDwvTGVuZ3RoIDMgMCBSL0ZpbHRlci9GbGF0ZURl\n";
            for (int i = 0; i < 48 * 1024 * 1024 / 77; ++i) out << line;
            out << (cdata ? "]]>" : "") << "</Plik></Zalacznik>\n";
        }
        for (const Method& method : Methods) {
            SCOPED_TRACE(method.name);
            FormState fields;
            fields.xsd_1 = method.xsd_1;
            fields.xsd_2 = method.xsd_2;
            fields.xsd_3 = method.xsd_3;
            fields.cbh_GetFromXML = false;
            fields.chb_noDek = true;  // no tax declaration
            fields.chb_Kontrola = false;
            fields.JvFilenameEdit_XML = (folder / "zalacznik.xml").string();
            fields.ed_NameSpace = "urn:zv-long";
            fields.fn_ShematXSD = (folder / "zalacznik.xsd").string();
            test::RecordingView view(fields);
            ValidationRequest request(fields, view, DefaultMethods());
            // Stops once the method's reading is a little way into the text,
            // which runs from the file's first line to its last.
            std::atomic<bool> done{false};
            std::thread stopper([&] {
                while (!done.load() && !(request.Control.Measuring() && request.Control.Percent() >= 5))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                request.Control.Cancel();
            });
            const std::optional<bool> result = request.RunSelectedMethod();
            done = true;
            stopper.join();
            EXPECT_EQ(result, std::nullopt);
            EXPECT_EQ(view.MessageLines(), std::vector<std::string>{"plain: Weryfikacja przerwana. @Walidatuj"});
            EXPECT_LT(request.Control.Percent(), 100) << "the text was read to its end";
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace zv
