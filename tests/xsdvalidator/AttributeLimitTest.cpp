// The streaming pass ("IXMLDOM", "MSXML6") at and past the limit on an
// element's attributes, on its own: in the program the preparation refuses
// such a document first, with the same reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "AttributeLimitCases.h"
#include "xsdvalidator/XsdValidator.h"

namespace zv::xsd {
namespace {

TEST(AttributeLimit, TheStreamingPassRefusesAnElementPastIt) {
    const std::string path = ::testing::TempDir() + "/zv-pass-attributes.xml";
    for (const test::AttributeLimitCase& c : test::AttributeLimitCases()) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary) << c.xml;
        Document doc;
        doc.load(path);
        const ParseError e = doc.parseError();
        if (c.reason.empty()) {
            EXPECT_EQ(e.errorCode, code::Ok) << e.reason;
        } else if (c.reason == "duplicate") {
            EXPECT_EQ(e.errorCode, code::NotWellFormed);
            EXPECT_NE(e.reason.find("więcej niż raz"), std::string::npos) << e.reason.substr(0, 200);
        } else {
            EXPECT_EQ(e.errorCode, code::NotWellFormed);
            EXPECT_EQ(e.reason, c.reason);
            EXPECT_EQ(e.line, c.line);
        }
    }
    std::remove(path.c_str());
}

}  // namespace
}  // namespace zv::xsd
