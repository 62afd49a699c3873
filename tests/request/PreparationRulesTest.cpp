/*
 * Checks the text rules behind preparing a request: which element counts as a declaration, how a
 * schema location is cut down to one file, where a reference starts after its namespace, and when
 * a path gains a default file name. The rules run mostly from tables of inputs and exact results,
 * with SCOPED_TRACE naming the row that failed. Trimming and splitting are plain functions of a
 * text. The element test also reports through a view, and the path completion rewrites the
 * caller's FormState in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FindDeclarationNode.h"
#include "RecordingView.h"
#include "SchemaLocationTrimming.h"
#include "SchemaReference.h"
#include "ValidationRequest.h"

namespace zv {
namespace {

// A recorded message line holds the kind of call, the text and, after the @, the button's caption
// at that moment. No preparation runs here, so the caption is still the idle one.
const char* const NotFound = "plain: Nie odnaleziono bloku właściwego dla dokumentów klasy deklaracji XML. @Walidatuj";

TEST(FindDeclarationNode, AcceptsOnlyTheSevenNamesExactly) {
    struct Case {
        const char* localName;
        bool accepted;
    };
    const Case cases[] = {
        {"Deklaracja", true},  {"ZgloszenieZaw", true}, {"ZgloszenieRej", true}, {"ZgloszenieNIP", true},
        {"Dokument", true},    {"Wniosek", true},       {"JPK", true},           {"deklaracja", false},
        {"DEKLARACJA", false}, {"Deklaracje", false},   {"JPK_VAT", false},      {" JPK", false},
        {"tns:JPK", false},  // a local name never carries the prefix
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localName);
        xml::Element element;
        element.localName = c.localName;
        // The same namespace for each row, so the local name alone decides the outcome.
        element.namespaceURI = "urn:any";
        FormState fields;
        test::RecordingView view(fields);
        // Compares addresses: an accepted element comes back itself, not a copy or a child.
        EXPECT_EQ(FindDeclarationNode(view, &element, true), c.accepted ? &element : nullptr);
        EXPECT_EQ(view.MessageLines(), c.accepted ? std::vector<std::string>{} : std::vector<std::string>{NotFound});

        // With the last argument false a refusal must stay silent, so the view may record no call
        // of any kind.
        test::RecordingView quiet(fields);
        EXPECT_EQ(FindDeclarationNode(quiet, &element, false), c.accepted ? &element : nullptr);
        EXPECT_TRUE(quiet.Calls().empty());
    }
}

TEST(FindDeclarationNode, NoElementIsAFailedTest) {
    FormState fields;
    test::RecordingView view(fields);
    EXPECT_EQ(FindDeclarationNode(view, nullptr, true), nullptr);
    EXPECT_EQ(view.MessageLines(), std::vector<std::string>{NotFound});
}

TEST(TrimSchemaLocation, KeepsTheFileUpToItsFirstXsdAndBackToTheFirstCharacterOutsideThePathSet) {
    struct Case {
        const char* value;
        const char* expected;
    };
    // The scan runs backwards from the ".xsd" and stops at the first character outside the set. In
    // "my-schema.xsd" it passes "schema", meets the hyphen and keeps "schema.xsd". Positions count
    // characters, not bytes: the four two-byte letters below survive whole, while skipping only
    // four bytes would leave two of them.
    const Case cases[] = {
        {"http://crd.gov.pl/wzor/ http://crd.gov.pl/wzor/schemat.xsd", "http://crd.gov.pl/wzor/schemat.xsd"},
        {"urn:a http://host/dir/my-schema.xsd", "schema.xsd"},
        {"urn:a C:\\wzory\\PIT_11.Xsd", "11.Xsd"},
        {"urn:a http://host/a.XSD?x=1 urn:b b.xsd", "http://host/a.XSD"},  // cut after the first ".xsd"
        {"urn:a http://host/~user/s.xsd", "user/s.xsd"},
        {"urn:a http://host/100%25/s.xsd", "25/s.xsd"},
        {"urn:a C:\\Dokumenty\\\xC5\xBC\xC3\xB3\xC5\x82w\\schemat.xsd", "w\\schemat.xsd"},
        // The last four characters are never examined, even without ".xsd".
        {"urn:a  ns-\xC4\x85\xC4\x85\xC4\x85\xC4\x85", "\xC4\x85\xC4\x85\xC4\x85\xC4\x85"},
        {"a b-cdef", "cdef"},
        {"-xsd", "-xsd"},
        {".xsd", ".xsd"},
        {"a-.xsd", ".xsd"},
        {"abc", "abc"},
        {"http://host/schemat.xsd", "http://host/schemat.xsd"},  // nothing outside the set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TrimSchemaLocation(c.value), c.expected);
    }
    // The edges of the set: a character inside lets the scan go on.
    for (char inside : std::string("./09:AZ\\az")) {
        SCOPED_TRACE(std::string(1, inside));
        EXPECT_EQ(TrimSchemaLocation(std::string("a") + inside + "b.xsd"), std::string("a") + inside + "b.xsd");
    }
    // The first seven sit next to the set's edges in character code: "-" before ".", ";" after
    // ":", "@" and "[" around A to Z, "]" after the backslash, "`" and "{" around a to z. A range
    // widened by one fails here.
    for (char outside : std::string("-;@[]`{ _~%?=&#\t")) {
        SCOPED_TRACE(std::string(1, outside));
        EXPECT_EQ(TrimSchemaLocation(std::string("a") + outside + "b.xsd"), "b.xsd");
    }
}

TEST(SchemaReference, LocationStartsAfterTheFirstBlankBeforeTheLastCharacter) {
    struct Case {
        const char* value;
        const char* expected;
    };
    // The whole run of blanks and tabs is skipped, not just the first. That is why "a  " gives an
    // empty text: its first blank is not in last place, and nothing follows the run.
    const Case cases[] = {
        {"urn:d d.xsd", "d.xsd"},
        {"urn:d   \t d.xsd", "d.xsd"},
        {"urn:a a.xsd urn:b b.xsd", "a.xsd urn:b b.xsd"},
        {"d.xsd", "d.xsd"},
        {"urn:d ", "urn:d "},  // a blank only in last place: kept whole
        {" d.xsd", "d.xsd"},
        {"a  ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(AfterFirstBlank(c.value), c.expected);
    }
}

TEST(CompleteSchemaPath, AppendsSchematXsdUnlessTheTextNamesAnXsdAnywhere) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // No separator is put in, so a namespace ending in "13064" becomes "13064schemat.xsd". The
    // empty text stays empty, which keeps "no schema" apart from a file called schemat.xsd.
    const Case cases[] = {
        {"", ""},
        {"http://crd.gov.pl/wzor/2023/12/29/13064/", "http://crd.gov.pl/wzor/2023/12/29/13064/schemat.xsd"},
        {"http://crd.gov.pl/wzor/2023/12/29/13064", "http://crd.gov.pl/wzor/2023/12/29/13064schemat.xsd"},
        {"C:\\Schemy\\Deklaracja.XSD", "C:\\Schemy\\Deklaracja.XSD"},
        {"schema.Xsd", "schema.Xsd"},
        {"http://host/a.xsd/dir/", "http://host/a.xsd/dir/"},
        {"deklaracja.dtd", "deklaracja.dtdschemat.xsd"},
        {"plik.xs", "plik.xsschemat.xsd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FormState fields;
        fields.fn_ShematXSD = c.text;
        test::RecordingView view(fields);
        // An empty method table is enough, because completing the path runs no validation method.
        ValidationRequest request(fields, view, MethodTable{});
        request.CompleteSchemaPath();
        EXPECT_EQ(fields.fn_ShematXSD, c.expected);
    }
}

}  // namespace
}  // namespace zv
