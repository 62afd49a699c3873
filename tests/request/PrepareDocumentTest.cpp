/*
 * Runs ValidationRequest::PrepareDocument on fixture documents behind a recording window, and
 * compares the fields, messages and button state it leaves. One table of cases drives the
 * parameterised test; the single tests then pin the order of the window's calls, the moment the
 * file name is read, the reload of an earlier file and what SchemaLocation hands on. The test, the
 * view and the request all work on one FormState, so a text changed between two calls, or from the
 * view's callback, is what the request sees next. The method table is empty throughout: nothing
 * here goes beyond the preparation to a validation method.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "DocumentRelative.h"
#include "RecordingView.h"
#include "ValidationRequest.h"

namespace zv {
namespace {

// Ends in a slash because the tests put a fixture's folder name straight behind it.
const std::string Data = std::string(ZV_TEST_DATA) + "/request/";
// The recorder adds the button's caption and state to each message line. The preparation reports
// while the button is still busy, so its expected messages end in this text; restoring the button
// before reporting would break the comparison.
const std::string Loading = " @Wczytywanie pliku XML ... (disabled)";
// Shown together with Empty, and before it, when the file loads but holds no element the
// preparation accepts.
const std::string NotFound = "plain: Nie odnaleziono bloku właściwego dla dokumentów klasy deklaracji XML." + Loading;
const std::string Empty = "plain: Dokumnet XML - pusty lub nie udało się go wczytać." + Loading;

// One press of the button: the fields before it and what must stand in them afterwards. The rows
// are filled by position, so a member added anywhere but at the end shifts every row. A row that
// leaves out the messages expects none.
struct PrepareCase {
    const char* name;  // also the fixture folder under tests/data/request
    // The window before the press.
    bool getFromXml = true;
    // Goes into chb_noDek. With it set, the other-document-element fixture succeeds; without it,
    // the same file ends in the two messages.
    bool anyRoot = false;
    const char* typedNamespace = "";
    const char* typedSchema = "";
    // The preparation's outcome.
    bool result = true;
    // The expected text of the field after a failure as well: a failed load with the typed texts
    // kept must leave "urn:wpisany" as it was.
    const char* nameSpace = "";
    const char* schema = "";
    std::vector<std::string> messages = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PrepareCase. A failing case is then reported by its name.
void PrintTo(const PrepareCase& c, std::ostream* os) { *os << c.name; }

// The rows show how the schema text is completed: "schemat.xsd" is joined on without a separator,
// so a namespace ending in "13064" gives "13064schemat.xsd". A text that already has .xsd, in any
// mix of case ("Wniosek.XSD", "11.Xsd") or in its middle, gains nothing, and when both texts are
// empty the schema stays empty.
std::vector<PrepareCase> Cases() {
    return {
        {"jpk-tns-prefix", true, false, "", "", true, "http://jpk.mf.gov.pl/wzor/2022/02/17/02171/",
         "http://jpk.mf.gov.pl/wzor/2022/02/17/02171/schemat.xsd"},
        {"namespace-without-final-slash", true, false, "", "", true, "http://crd.gov.pl/wzor/2023/12/29/13064",
         "http://crd.gov.pl/wzor/2023/12/29/13064schemat.xsd"},
        {"schemalocation-one-pair", true, false, "", "", true, "http://crd.gov.pl/wzor/2023/12/29/13064/",
         "http://crd.gov.pl/wzor/2023/12/29/13064/schemat.xsd"},
        {"schemalocation-several-pairs", true, false, "", "", true, "urn:deklaracja", "deklaracja.xsd urn:typy typy.xsd"},
        {"xsi-under-another-prefix", true, false, "", "", true, "urn:wniosek", "C:\\Schemy\\Wniosek.XSD"},
        {"trim-hyphen", true, false, "", "", true, "http://przyklad.pl/wzor/", "schema.xsd"},
        {"trim-underscore", true, false, "", "", true, "", "11.Xsd"},
        {"xsd-in-the-middle", true, false, "", "", true, "http://przyklad.pl/schemat.xsd/wersja/2/",
         "http://przyklad.pl/schemat.xsd/wersja/2/"},
        {"no-namespace", true, false, "", "", true, "", ""},
        {"no-namespace-schema-location", true, false, "", "", true, "", "zgloszenie.xsd"},
        {"doctype-system-identifier", true, false, "", "", true, "urn:d", "deklaracja.dtdschemat.xsd"},
        {"nested-declaration", true, false, "", "", false, "", "", {NotFound, Empty}},
        {"root-in-lower-case", true, false, "", "", false, "", "", {NotFound, Empty}},
        {"other-document-element", true, false, "", "", false, "", "", {NotFound, Empty}},
        {"other-document-element/any-root", true, true, "", "", true, "http://example.com/faktura/",
         "http://example.com/faktura/schemat.xsd"},
        // A KSeF invoice is a document the program knows, as a declaration is.
        {"ksef-invoice", true, false, "", "", true, "http://crd.gov.pl/wzor/2023/06/29/12648/",
         "http://crd.gov.pl/wzor/2023/06/29/12648/schemat.xsd"},
        {"malformed", true, false, "", "", false, "", "",
         {"plain: Błąd wczytania pliku XML:\\rZnacznik zamykający </Naglowk> nie pasuje do otwierającego <Naglowek> z linii 3\\r\\n"
          "Line: 3\\r\\n  <Naglowek></Naglowk>" +
          Loading}},
        // With cbh_GetFromXML unchecked the typed texts go in: the namespace
        // yields to the element's, the schema stays and is completed.
        {"jpk-tns-prefix/typed-fields-kept", false, false, "urn:wpisany", "C:\\Schemy\\moje", true,
         "http://jpk.mf.gov.pl/wzor/2022/02/17/02171/", "C:\\Schemy\\mojeschemat.xsd"},
        {"no-namespace/typed-namespace-kept", false, false, "urn:wpisany", "", true, "urn:wpisany", "urn:wpisanyschemat.xsd"},
        {"schemalocation-one-pair/typed-namespace-empty-schema", false, false, "urn:wpisany", "", true,
         "http://crd.gov.pl/wzor/2023/12/29/13064/", "http://crd.gov.pl/wzor/2023/12/29/13064/schemat.xsd"},
        {"malformed/typed-fields-untouched", false, false, "urn:wpisany", "moje.xsd", false, "urn:wpisany", "moje.xsd",
         {"plain: Błąd wczytania pliku XML:\\rZnacznik zamykający </Naglowk> nie pasuje do otwierającego <Naglowek> z linii 3\\r\\n"
          "Line: 3\\r\\n  <Naglowek></Naglowk>" +
          Loading}},
    };
}

class PrepareDocumentTest : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(PrepareDocumentTest, FillsTheFieldsOrReportsAndRestoresTheButton) {
    const PrepareCase& c = GetParam();
    // Several rows may share a fixture: "jpk-tns-prefix/typed-fields-kept" reads the folder
    // "jpk-tns-prefix". Without a slash find gives npos, and substr then keeps the whole name.
    const std::string folder = std::string(c.name).substr(0, std::string(c.name).find('/'));
    FormState fields;
    fields.JvFilenameEdit_XML = Data + folder + "/document.xml";
    fields.cbh_GetFromXML = c.getFromXml;
    fields.chb_noDek = c.anyRoot;
    fields.ed_NameSpace = c.typedNamespace;
    fields.fn_ShematXSD = c.typedSchema;
    test::RecordingView view(fields);
    ValidationRequest request(fields, view, MethodTable{});

    EXPECT_EQ(request.PrepareDocument(), c.result);

    // Compares the number and order of the messages too, so a success that reported something
    // would fail here.
    EXPECT_EQ(view.MessageLines(), c.messages);
    EXPECT_EQ(fields.ed_NameSpace, c.nameSpace);
    EXPECT_EQ(fields.fn_ShematXSD, c.schema);
    // Success leaves the button busy for the method; failure leaves it idle.
    EXPECT_EQ(fields.b_Walidatuj_Caption, c.result ? "Wczytywanie pliku XML ..." : "Walidatuj");
    EXPECT_EQ(fields.b_Walidatuj_Enabled, !c.result);
    // Holds after success and failure alike.
    EXPECT_EQ(request.xsdNode, nullptr);
}

// GoogleTest takes only letters, digits and underscores in these names and needs them to be
// unique. "malformed/typed-fields-untouched" becomes "malformed_typed_fields_untouched"; two names
// that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Fixtures, PrepareDocumentTest, ::testing::ValuesIn(Cases()), [](const auto& p) {
    std::string name = p.param.name;
    // The cast below is needed because isalnum is undefined for a negative char other than EOF.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// The window's calls in order, without the button's state.
std::vector<std::string> Kinds(const test::RecordingView& view) {
    std::vector<std::string> kinds;
    for (const auto& call : view.Calls()) kinds.push_back(call.kind);
    return kinds;
}

// The window has to look busy before the slow part begins, so the calls are compared as a
// sequence, and the field texts are sampled each time the preparation lets the window process its
// messages.
TEST(PrepareDocument, ShowsTheBusyButtonAndClearedFieldsBeforeTheLoadAndRepaintsAtTheEnd) {
    struct Case {
        const char* name;
        bool getFromXml;
        const char* fixture;
        std::vector<std::string> kinds;
    };
    // The first repaint goes with clearing the fields: the row that keeps them lacks it and the
    // "process" after it, and otherwise equals the success row. In both failures the messages come
    // before the two button calls that bring back the idle state.
    const Case cases[] = {
        {"success", true, "jpk-tns-prefix",
         {"button", "button", "process", "repaint", "process", "process", "repaint", "process"}},
        {"success, fields kept", false, "jpk-tns-prefix", {"button", "button", "process", "process", "repaint", "process"}},
        {"load failure", true, "malformed",
         {"button", "button", "process", "repaint", "process", "plain", "button", "button", "process"}},
        {"no declaration element", true, "root-in-lower-case",
         {"button", "button", "process", "repaint", "process", "plain", "plain", "button", "button", "process"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormState fields;
        fields.JvFilenameEdit_XML = Data + c.fixture + "/document.xml";
        fields.cbh_GetFromXML = c.getFromXml;
        // Something must stand in the field for its clearing to be visible in the samples.
        fields.fn_ShematXSD = "poprzedni.xsd";
        test::RecordingView view(fields);
        // What the window shows while the file loads.
        std::vector<std::string> seen;
        // Samples the fields at the moment of the call; they are captured by reference because the
        // request goes on changing them.
        view.onProcessMessages = [&] {
            seen.push_back(fields.b_Walidatuj_Caption + (fields.b_Walidatuj_Enabled ? "" : " (disabled)") + " [" +
                           fields.fn_ShematXSD + "]");
        };
        ValidationRequest request(fields, view, MethodTable{});
        request.PrepareDocument();
        EXPECT_EQ(Kinds(view), c.kinds);
        // Stops this test on too few samples, since the next lines index the first two.
        ASSERT_GE(seen.size(), 2u);
        // At the first processing of messages the button is already busy, but the earlier schema
        // is still there.
        EXPECT_EQ(seen[0], "Wczytywanie pliku XML ... (disabled) [poprzedni.xsd]");
        // Only a run that takes its texts from the document clears the field; for the other row
        // the second sample is left unchecked.
        if (c.getFromXml) {
            EXPECT_EQ(seen[1], "Wczytywanie pliku XML ... (disabled) []");
        }
    }
}

// The field names a malformed file at the press, and the callback swaps in a good one. Success and
// the good file's namespace are possible only if the name is read after the messages were
// processed.
TEST(PrepareDocument, TheFileNameIsReadAfterThePendingMessages) {
    FormState fields;
    fields.JvFilenameEdit_XML = Data + "malformed/document.xml";
    test::RecordingView view(fields);
    // The user drops another file on the window while the button turns busy.
    view.onProcessMessages = [&] { fields.JvFilenameEdit_XML = Data + "jpk-tns-prefix/document.xml"; };
    ValidationRequest request(fields, view, MethodTable{});
    EXPECT_TRUE(request.PrepareDocument());
    EXPECT_EQ(fields.ed_NameSpace, "http://jpk.mf.gov.pl/wzor/2022/02/17/02171/");
}

// A path pasted with quotes, a trailing blank or as a file: address opens
// the file it names; the field keeps the text as pasted.
TEST(PrepareDocument, PastedPathIsOpenedAndTheFieldKeepsItsText) {
    const std::string path = Data + "jpk-tns-prefix/document.xml";
    for (const std::string& pasted : {"\"" + path + "\"", path + " ", "file://" + path}) {
        SCOPED_TRACE(pasted);
        FormState fields;
        fields.JvFilenameEdit_XML = pasted;
        test::RecordingView view(fields);
        ValidationRequest request(fields, view, MethodTable{});
        EXPECT_TRUE(request.PrepareDocument());
        EXPECT_EQ(fields.ed_NameSpace, "http://jpk.mf.gov.pl/wzor/2022/02/17/02171/");
        EXPECT_EQ(fields.JvFilenameEdit_XML, pasted);
    }
}

// One request serves all three runs, because the last rests on what the second loaded: a blank
// name is an error at first and later means the earlier file again.
TEST(PrepareDocument, EmptyFileNameFailsUntilAFileWasLoadedThenReloadsIt) {
    FormState fields;
    test::RecordingView view(fields);
    ValidationRequest request(fields, view, MethodTable{});

    EXPECT_FALSE(request.PrepareDocument());
    EXPECT_EQ(view.MessageLines(),
              std::vector<std::string>{"plain: Błąd wczytania pliku XML:\\rFileName cannot be blank" + Loading});
    EXPECT_EQ(fields.b_Walidatuj_Caption, "Walidatuj");
    EXPECT_TRUE(fields.b_Walidatuj_Enabled);

    fields.JvFilenameEdit_XML = Data + "jpk-tns-prefix/document.xml";
    // An assertion, since the reload below has nothing to go back to if this load fails.
    ASSERT_TRUE(request.PrepareDocument());
    // Success leaves the button busy for a method to follow. None follows here, so the test
    // returns it to idle itself before the next press.
    request.RestoreIdle();

    fields.JvFilenameEdit_XML = "";
    EXPECT_TRUE(request.PrepareDocument());
    EXPECT_EQ(fields.fn_ShematXSD, "http://jpk.mf.gov.pl/wzor/2022/02/17/02171/schemat.xsd");
    // The view keeps its messages across runs. The one counted is from the first run, so neither
    // later run reported anything.
    EXPECT_EQ(view.Messages().size(), 1u);
}

// A scheme counts in capitals ("HTTPS:") and without slashes ("file:a.xsd", "urn:zv:wzor"), and an
// empty text is not a relative path.
TEST(DocumentRelative, OnlyAPathWithoutSchemeOrRootIsRelative) {
    struct Case {
        const char* text;
        bool relative;
    };
    const Case cases[] = {
        {"schemat.xsd", true},          {"../xsd/schemat.xsd", true},   {"./a b/ż.xsd", true},
        {"/srv/xsd/schemat.xsd", false}, {"http://crd.gov.pl/a.xsd", false}, {"HTTPS://x/a.xsd", false},
        {"file:///srv/a.xsd", false},   {"file:a.xsd", false},          {"urn:zv:wzor", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsRelativeLocalPath(c.text), c.relative);
    }
}

// What a method hands its validator: a relative reference the preparation
// took from the document lies in the document's folder; anything the user
// typed or changed is the field's text as it stands.
TEST(SchemaLocation, ARelativeReferenceFromTheDocumentLiesInTheDocumentsFolder) {
    // The documents lie in "dokumenty", so "../xsd/deklaracja.xsd" leads out of that folder and
    // into its neighbour "xsd". The expected path is normalised because the result must not keep
    // the "dokumenty/.." step.
    const std::string beside = zv::test::SystemPath(
        std::filesystem::u8path(Data + "relative-schema-reference/xsd/deklaracja.xsd").lexically_normal().u8string());
    // The last two members keep apart what the window shows and what a validator gets: a
    // document's relative reference stays as written in the field and is resolved only in the
    // location.
    struct Case {
        const char* name;
        std::string file;
        bool getFromXml;
        const char* typedSchema;
        std::string field;
        std::string location;
    };
    // In the last row "moje/" was typed and merely completed to "moje/schemat.xsd". It stays
    // relative although the document lies in another folder.
    const Case cases[] = {
        {"schemaLocation", Data + "relative-schema-reference/dokumenty/schema-location.xml", true, "",
         "../xsd/deklaracja.xsd", beside},
        {"DOCTYPE system identifier", Data + "relative-schema-reference/dokumenty/doctype.xml", true, "",
         "../xsd/deklaracja.xsd", beside},
        {"web address", Data + "schemalocation-one-pair/document.xml", true, "",
         "http://crd.gov.pl/wzor/2023/12/29/13064/schemat.xsd", "http://crd.gov.pl/wzor/2023/12/29/13064/schemat.xsd"},
        {"typed, completed", Data + "relative-schema-reference/dokumenty/schema-location.xml", false, "moje/",
         "moje/schemat.xsd", "moje/schemat.xsd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormState fields;
        fields.JvFilenameEdit_XML = c.file;
        fields.cbh_GetFromXML = c.getFromXml;
        fields.fn_ShematXSD = c.typedSchema;
        test::RecordingView view(fields);
        ValidationRequest request(fields, view, MethodTable{});
        ASSERT_TRUE(request.PrepareDocument());
        EXPECT_EQ(fields.fn_ShematXSD, c.field);
        EXPECT_EQ(request.SchemaLocation(), c.location);
    }

    // Here a single request goes through two runs, so that where the text came from has to outlast
    // the first.
    FormState fields;
    fields.JvFilenameEdit_XML = Data + "relative-schema-reference/dokumenty/schema-location.xml";
    test::RecordingView view(fields);
    ValidationRequest request(fields, view, MethodTable{});
    ASSERT_TRUE(request.PrepareDocument());
    // The next run keeps the fields: the text is still the document's own.
    fields.cbh_GetFromXML = false;
    ASSERT_TRUE(request.PrepareDocument());
    EXPECT_EQ(request.SchemaLocation(), beside);
    // Changed by hand, it is the user's: the working folder's.
    fields.fn_ShematXSD = "../xsd/inny.xsd";
    // No preparation runs between the change and this call, so SchemaLocation has to look at the
    // field as it is when asked.
    EXPECT_EQ(request.SchemaLocation(), "../xsd/inny.xsd");
}

}  // namespace
}  // namespace zv
