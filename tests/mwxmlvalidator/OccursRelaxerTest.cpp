// Which bounds of a schema document are written "unbounded" before Xerces
// reads it, and that nothing else changes.
#include <gtest/gtest.h>

#include <string>

#include "mwxmlvalidator/OccursRelaxer.h"

namespace {

// Binds the prefix xs to the XML Schema namespace. The cases depend on that binding and not on the
// prefix's spelling: an unprefixed element under the same namespace is relaxed, one under urn:x is
// left alone.
const std::string kXs = "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"";

// Places the body inside a named complex type, so its particles belong to a content model. The
// case about a top-level element builds its own document, because this wrapper would put that
// element in the wrong place. The body is spliced in as it stands and may be broken markup, as in
// the case whose last tag never ends.
std::string Schema(const std::string& body, const std::string& namespaces = kXs) {
    return "<?xml version=\"1.0\"?>\n<xs:schema " + namespaces + "><xs:complexType name=\"T\">" + body +
           "</xs:complexType></xs:schema>";
}

// Fixes both edges of the rule. A maxOccurs of 501 becomes unbounded while 500 stays, and a bound
// of 1000 is rewritten beside minOccurs 7 but not beside minOccurs 600. Input that the scan cannot
// handle, such as UTF-16 or an unfinished tag, has to come back as it was rather than partly
// rewritten.
TEST(OccursRelaxer, RelaxesOnlyLargeBoundsOfContentModelParticles) {
    struct {
        const char* name;
        // The UTF-16 case passes its length of 6 because the bytes contain NULs; built from the
        // bare literal, the string would end after three bytes.
        std::string in;
        // The empty string is a marker, so no case can expect an empty result. It also decides
        // what is expected of the particle count.
        std::string out;  // "": unchanged
    } const cases[] = {
        {"element", Schema("<xs:sequence><xs:element name=\"a\" maxOccurs=\"10000\"/></xs:sequence>"),
         Schema("<xs:sequence><xs:element name=\"a\" maxOccurs=\"unbounded\"/></xs:sequence>")},
        {"group reference and nested groups, blanks and single quotes",
         Schema("<xs:choice maxOccurs='501'><xs:group ref=\"g\" maxOccurs=\" 600 \"/>"
                "<xs:sequence maxOccurs=\"50000\"/></xs:choice>"),
         Schema("<xs:choice maxOccurs='unbounded'><xs:group ref=\"g\" maxOccurs=\"unbounded\"/>"
                "<xs:sequence maxOccurs=\"unbounded\"/></xs:choice>")},
        {"default namespace",
         Schema("<sequence xmlns=\"http://www.w3.org/2001/XMLSchema\"><element name=\"a\" maxOccurs=\"1000\"/></sequence>"),
         Schema("<sequence xmlns=\"http://www.w3.org/2001/XMLSchema\"><element name=\"a\" maxOccurs=\"unbounded\"/></sequence>")},
        {"bound of 500 stays", Schema("<xs:sequence><xs:element name=\"a\" maxOccurs=\"500\"/></xs:sequence>"), ""},
        {"large minOccurs stays",
         Schema("<xs:sequence><xs:element name=\"a\" minOccurs=\"600\" maxOccurs=\"1000\"/></xs:sequence>"), ""},
        {"minOccurs above maxOccurs stays, for Xerces to report",
         Schema("<xs:sequence><xs:element name=\"a\" minOccurs=\"7\" maxOccurs=\"1000\"/></xs:sequence>"
                "<xs:sequence><xs:element name=\"b\" minOccurs=\"20\" maxOccurs=\"10\"/></xs:sequence>"),
         Schema("<xs:sequence><xs:element name=\"a\" minOccurs=\"7\" maxOccurs=\"unbounded\"/></xs:sequence>"
                "<xs:sequence><xs:element name=\"b\" minOccurs=\"20\" maxOccurs=\"10\"/></xs:sequence>")},
        {"beyond an int (Xerces reads it as 500)",
         Schema("<xs:sequence><xs:element name=\"a\" maxOccurs=\"9999999999\"/></xs:sequence>"), ""},
        {"not a plain number", Schema("<xs:sequence><xs:element name=\"a\" maxOccurs=\"1&#48;000\"/></xs:sequence>"), ""},
        {"another namespace",
         Schema("<xs:sequence><x:element xmlns:x=\"urn:x\" maxOccurs=\"1000\"/></xs:sequence>"), ""},
        {"inside an annotation, a comment or CDATA",
         Schema("<xs:annotation><xs:appinfo><xs:sequence><xs:element name=\"a\" maxOccurs=\"1000\"/></xs:sequence>"
                "</xs:appinfo></xs:annotation><!-- <xs:element maxOccurs=\"1000\"/> -->"),
         ""},
        {"a top-level element (its maxOccurs is an error Xerces reports)",
         "<xs:schema " + kXs + "><xs:element name=\"a\" maxOccurs=\"1000\"/></xs:schema>", ""},
        {"UTF-16", std::string("\xFF\xFE<\0x\0", 6), ""},
        {"markup it cannot follow", Schema("<xs:sequence><xs:element name=\"a\" maxOccurs=\"1000\"") , ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const mwxv::RelaxedText relaxed = mwxv::RelaxLargeOccurs(c.in);
        // Compares the whole document, so a changed blank, quote or neighbouring attribute fails
        // too. In the case with single quotes the quotes survive, while the blanks of " 600 " go
        // with the number they surround.
        EXPECT_EQ(relaxed.bytes, c.out.empty() ? c.in : c.out);
        // Ties the count to the text: zero exactly when nothing was rewritten. The number itself
        // is not checked, so the case with three rewritten bounds only needs a count other than
        // zero.
        EXPECT_EQ(relaxed.particles == 0, c.out.empty());
    }
}

}  // namespace

// The leaves one content model unrolls to decide whether Xerces may build its
// automaton at all: each element counts the product of the bounds around it,
// or one when no group of the model is optional or repeated.
TEST(OccursRelaxer, CountsTheLeavesAContentModelUnrollsTo) {
    struct {
        const char* name;
        std::string in;
        // A rewritten bound counts as one, a smaller one keeps its value: 2 around 10000 gives
        // 20000 as written and 2 relaxed. Leaves of one model add up, and a group reference is one
        // leaf, so 400 × 400 plus 400 gives 160400 both times. A nested type is counted apart: its
        // 300 is neither multiplied by the outer 100 nor added to the outer model's leaves.
        long long asWritten, relaxed;
    } const cases[] = {
        {"plain elements in an optional group",
         Schema("<xs:sequence minOccurs=\"0\"><xs:element name=\"a\"/><xs:element name=\"b\" maxOccurs=\"3\"/></xs:sequence>"),
         4, 4},
        {"a large bound in an optional group",
         Schema("<xs:sequence minOccurs=\"0\"><xs:element name=\"a\" maxOccurs=\"10000\"/></xs:sequence>"), 10000, 1},
        // No optional or repeated group: Xerces gives each element one
        // counting leaf, whatever its bound.
        {"no optional or repeated group",
         Schema("<xs:sequence><xs:element name=\"a\" maxOccurs=\"10000\"/><xs:choice><xs:element name=\"b\" "
                "maxOccurs=\"300\"/><xs:any/></xs:choice></xs:sequence>"),
         2, 2},
        {"a repeated group around one element that occurs once",
         Schema("<xs:sequence maxOccurs=\"300\"><xs:element name=\"a\"/></xs:sequence>"), 1, 1},
        {"a repeated group around one bounded element",
         Schema("<xs:sequence maxOccurs=\"2\"><xs:element name=\"a\" maxOccurs=\"10000\"/></xs:sequence>"), 20000, 2},
        {"a restriction's own model",
         Schema("<xs:complexContent><xs:restriction base=\"B\"><xs:sequence><xs:element name=\"a\" "
                "maxOccurs=\"9999999\"/></xs:sequence></xs:restriction></xs:complexContent>"),
         1, 1},
        // Groups it cannot see: the base type's, a named group's.
        {"an extension of a base type",
         Schema("<xs:complexContent><xs:extension base=\"B\"><xs:sequence><xs:element name=\"a\" "
                "maxOccurs=\"10000\"/></xs:sequence></xs:extension></xs:complexContent>"),
         10000, 1},
        {"a group reference",
         Schema("<xs:sequence><xs:group ref=\"g\"/><xs:element name=\"a\" maxOccurs=\"10000\"/></xs:sequence>"), 10001, 2},
        {"a large bound inside a large group",
         Schema("<xs:sequence maxOccurs=\"10000\"><xs:element name=\"a\"/>"
                "<xs:element name=\"b\" minOccurs=\"0\" maxOccurs=\"1000\"/></xs:sequence>"),
         10000 + 10000000LL, 2},
        {"small bounds nested", Schema("<xs:choice maxOccurs=\"400\"><xs:sequence maxOccurs=\"400\"><xs:element name=\"a\"/>"
                                       "</xs:sequence><xs:group ref=\"g\"/></xs:choice>"),
         160000 + 400, 160000 + 400},
        {"an element's own type is a model of its own",
         Schema("<xs:sequence maxOccurs=\"100\"><xs:element name=\"a\"><xs:complexType><xs:sequence minOccurs=\"0\">"
                "<xs:element name=\"b\" maxOccurs=\"300\"/></xs:sequence></xs:complexType></xs:element></xs:sequence>"),
         300, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One call yields both counts along with the rewritten text, which this test leaves
        // unchecked.
        const mwxv::RelaxedText relaxed = mwxv::RelaxLargeOccurs(c.in);
        // Must reflect the bounds of the input, even though the same call has already replaced the
        // large ones in its output.
        EXPECT_EQ(relaxed.leavesAsWritten, c.asWritten);
        EXPECT_EQ(relaxed.leavesRelaxed, c.relaxed);
    }
}
