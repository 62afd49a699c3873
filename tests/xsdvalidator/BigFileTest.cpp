#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "automation/MsxmlObjects.h"
#include "automation/Registry.h"
#include "xsdvalidator/XsdValidator.h"

namespace {

using namespace zv::xsd;

// Past 2 GiB the positions go on counting: no wrap, no negative number.
TEST(BigFile, AnErrorPast2GiBIsPlacedExactly) {
    // Named by the process: other checkouts may run this test at the same time.
    const std::string dir = ::testing::TempDir();
    const std::string schema = dir + "/zv-big-" + std::to_string(getpid()) + ".xsd";
    const std::string path = dir + "/zv-big-" + std::to_string(getpid()) + ".xml";
    std::ofstream(schema, std::ios::binary)
        << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:zv:big\" "
           "elementFormDefault=\"qualified\"><xs:element name=\"R\"><xs:complexType><xs:sequence>"
           "<xs:element name=\"w\" type=\"xs:decimal\" maxOccurs=\"unbounded\"/></xs:sequence></xs:complexType>"
           "</xs:element></xs:schema>";

    const std::string head = "<?xml version=\"1.0\"?>\n<R xmlns=\"urn:zv:big\">\n";
    const std::string row = "<w>1234567.89</w>\n";
    std::string block;
    for (int i = 0; i < 65536; ++i) block += row;  // 1.1 MiB
    const long long blocks = 2000;                 // 2.3 GB of rows
    const std::string bad = "<w>1,5</w>";
    {
        std::ofstream out(path, std::ios::binary);
        out << head;
        for (long long i = 0; i < blocks; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
        out << bad << "\n" << row << "</R>\n";
        ASSERT_TRUE(out.good()) << "could not write " << path;
    }
    const long long errorLine = 3 + blocks * 65536;
    const long long errorOffset = static_cast<long long>(head.size()) + blocks * static_cast<long long>(block.size()) +
                                  static_cast<long long>(bad.size());

    auto cache = std::make_shared<SchemaCache>();
    cache->add("urn:zv:big", schema);
    Document doc;
    doc.setValidateOnParse(true);
    doc.load(path);
    doc.setSchemas(cache);
    const ParseError e = doc.validate();

    // What the late-bound objects hand on: the same digits, as text where a
    // 32-bit integer would wrap.
    using namespace zv::automation;
    const ObjectRef automationCache = DefaultRegistry().Create(SchemaCacheProgramId);
    automationCache->Call("add", {"urn:zv:big", schema});
    const ObjectRef document = DefaultRegistry().Create(DOMDocumentProgramId);
    document->Put("schemas", automationCache);
    document->Call("load", {path});
    const ObjectRef parseError = document->Get("parseError").ToObject();
    const std::string filePos = parseError->Get("filepos").Text();
    const std::string line = parseError->Get("line").Text();

    std::remove(path.c_str());
    std::remove(schema.c_str());

    EXPECT_GT(errorOffset, 2147483647LL);
    EXPECT_EQ(e.errorCode, code::SchemaInvalid) << e.reason;
    EXPECT_EQ(e.line, errorLine);
    EXPECT_EQ(e.linepos, static_cast<std::int64_t>(bad.size()) + 1);
    EXPECT_EQ(e.filepos, errorOffset);
    EXPECT_EQ(e.srcText, bad);
    EXPECT_EQ(filePos, std::to_string(errorOffset));
    EXPECT_EQ(line, std::to_string(errorLine));
}

}  // namespace
