// The preparation's reading at and past the limit on an element's attributes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AttributeLimitCases.h"
#include "xmldocument/XmlDocument.h"

namespace zv::xml {
namespace {

// Every case reuses one file and is judged by its reason: an empty one must load, "duplicate"
// needs only a phrase in the text, and any other must match reason and line exactly.
TEST(AttributeLimit, ThePreparationRefusesAnElementPastIt) {
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "zv-preparation-attributes.xml").string();
    for (const test::AttributeLimitCase& c : test::AttributeLimitCases()) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary) << c.xml;
        std::string error;
        try {
            Document().LoadFromFile(path);
        } catch (const XmlLoadError& e) {
            EXPECT_TRUE(e.NotWellFormed());
            error = e.what();
        }
        if (c.reason.empty()) {
            EXPECT_EQ(error, "");
        } else if (c.reason == "duplicate") {
            EXPECT_NE(error.find("więcej niż raz"), std::string::npos) << error.substr(0, 200);
        } else {
            // The search starts past the reason and the line break after it, so the cut falls
            // behind "Line: N" and the source text shown below is not compared.
            EXPECT_EQ(error.substr(0, error.find("\r\n", c.reason.size() + 2)),
                      c.reason + "\r\nLine: " + std::to_string(c.line));
        }
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace zv::xml
