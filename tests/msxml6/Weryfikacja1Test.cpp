/*
 * Runs Weryfikacja1 through ValidationRequest, as the form's button would, and checks what the
 * user sees and which automation calls are made. The fixture fills a FormState, Run puts the
 * method in a MethodTable and starts it, and a RecordingView bound to the same FormState records
 * messages, cursors and button states. Tests use either the default registry or a ScriptedRegistry
 * wrapped around it, which journals each object's use and can make a chosen creation or member
 * fail. The fields must be set before Run, and the recordings read after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "DefaultMethods.h"
#include "HttpFixtureServer.h"
#include "RecordingView.h"
#include "ScriptedRegistry.h"
#include "ValidationRequest.h"
#include "Weryfikacja1.h"
#include "automation/Registry.h"

namespace zv {
namespace {

const std::string DataDir = std::string(ZV_TEST_DATA) + "/msxml6";
// Endings of the lines from RecordingView::MessageLines. They tell the button's caption and state
// at the moment a message was shown, so a test can see whether the button had been restored before
// or after the message.
const std::string Busy = " @Weryfikacja f(MsOle) XML ... (disabled)";
const std::string Idle = " @Walidatuj";

std::string Data(const std::string& name) { return DataDir + "/" + name; }

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, because an empty one is found at every
// position and the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each test gets a fresh form and view, so recordings do not carry over from one test to the next.
class Weryfikacja1Test : public ::testing::Test {
protected:
    // The document and schema typed by the user; the schema field keeps what
    // is typed, the namespace comes from the document.
    void Use(const std::string& document, const std::string& schema) {
        // The document is a name inside the test data directory, but the schema is taken as given:
        // callers pass a full path from Data() or an http address.
        fields.JvFilenameEdit_XML = Data(document);
        fields.cbh_GetFromXML = false;
        fields.fn_ShematXSD = schema;
    }

    // Fills only the Weryfikacja1 entry of the table. The lambda keeps a reference to the
    // registry, which is enough because the table lives no longer than this call.
    std::optional<bool> Run(const automation::Registry& registry) {
        MethodTable methods;
        methods.Weryfikacja1 = [&registry](ValidationRequest& form) { return Weryfikacja1(form, registry); };
        return Run(methods);
    }

    // The two switches select the first method. In these tests true goes with a load that found no
    // error, false with a failure the method reported itself, and nullopt with an error that left
    // the method and was shown by the default error display.
    std::optional<bool> Run(const MethodTable& methods) {
        fields.xsd_1 = true;
        fields.xsd_2 = false;
        ValidationRequest request(fields, view, methods);
        return request.RunSelectedMethod();
    }

    // Looks at the state after the run. The state during a message is recorded with that message
    // and has to be checked there.
    void ExpectIdleAndDefaultCursor() const {
        EXPECT_EQ(fields.b_Walidatuj_Caption, "Walidatuj");
        EXPECT_TRUE(fields.b_Walidatuj_Enabled);
        EXPECT_EQ(view.currentCursor, CR_DEFAULT);
    }

    // Must stay declared before view, which is built from it: members are initialised in the order
    // of their declaration.
    FormState fields;
    test::RecordingView view{fields};
};

TEST_F(Weryfikacja1Test, ValidDocumentAgainstALocalSchemaGivesOnePlainMessage) {
    Use("valid.xml", Data("schema.xsd"));

    EXPECT_EQ(Run(automation::DefaultRegistry()), std::optional<bool>(true));

    EXPECT_EQ(view.MessageLines(), std::vector<std::string>{"plain: Plik XML zgodny ze schemą xsd" + Idle});
    // The field was not set by the test, so this value can only have been read from the document's
    // namespace.
    EXPECT_EQ(fields.ed_NameSpace, "http://zv.example/msxml6/");
    // The hourglass is set once and taken back once. A missing second entry would mean that the
    // cursor was left as it was during the load.
    EXPECT_EQ(view.Cursors(), (std::vector<int>{CR_HOURGLASS, CR_DEFAULT}));
    ExpectIdleAndDefaultCursor();

    // The method's caption is shown at once: set, repainted, messages processed.
    const auto& calls = view.Calls();
    const auto caption = std::find_if(calls.begin(), calls.end(), [](const test::ViewCall& call) {
        return call.kind == "button" && call.buttonCaption == "Weryfikacja f(MsOle) XML ...";
    });
    // When no such call was recorded, caption equals end() and the distance is 0, so the test
    // stops here before reading caption[0] to caption[2].
    ASSERT_GE(calls.end() - caption, 3);
    EXPECT_FALSE(caption->buttonEnabled);
    EXPECT_EQ(caption[1].kind, "repaint");
    EXPECT_EQ(caption[2].kind, "process");
}

// Goes through DefaultMethods() instead of the table that Run builds, so it also covers the entry
// by which the program itself reaches the method.
TEST_F(Weryfikacja1Test, TheWindowsMethodTableRunsIt) {
    Use("valid.xml", Data("schema.xsd"));
    EXPECT_EQ(Run(DefaultMethods()), std::optional<bool>(true));
    EXPECT_EQ(view.MessageLines(), std::vector<std::string>{"plain: Plik XML zgodny ze schemą xsd" + Idle});
}

TEST_F(Weryfikacja1Test, InvalidDocumentGivesTheErrorReportCaptionedWithTheFileName) {
    Use("KwotaNotADecimal.xml", Data("schema.xsd"));

    EXPECT_EQ(Run(automation::DefaultRegistry()), std::optional<bool>(false));

    const auto messages = view.Messages();
    // Has to be an ASSERT: the lines below index messages[0], which does not exist if nothing was
    // shown.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, "box");
    EXPECT_EQ(messages[0].flags, MB_NOICON);
    // The caption quotes the full path as it was put in the field, not just the file's name.
    EXPECT_EQ(messages[0].caption, "Błąd budowy pliku \"XML.load(" + Data("KwotaNotADecimal.xml") + ");\"");
    // The reason, then line, column and offset on one line, then the source
    // line (which starts with two blanks) glued to "srcText:".
    EXPECT_TRUE(std::regex_match(messages[0].text,
                                 std::regex("[^\r]+\rLine: 4, LinePos: [1-9][0-9]*, FilePos: [1-9][0-9]*\r"
                                            "srcText:  <Kwota>dwanaście</Kwota>")))
        << test::Escaped(messages[0].text);
    // The button is already enabled while the box is open, not only after the user has closed it.
    EXPECT_TRUE(messages[0].buttonEnabled);
    ExpectIdleAndDefaultCursor();
}

// No schema in the field and none named by the document: the load checks
// nothing, and that is no success.
TEST_F(Weryfikacja1Test, EmptySchemaFieldMakesNoCacheAndSaysThatNoSchemaWasGiven) {
    fields.JvFilenameEdit_XML = Data("NoSchemaHintsNoNamespace.xml");
    fields.cbh_GetFromXML = true;
    // Values left by an earlier document. With cbh_GetFromXML on, the schema field is refilled
    // from the document, which names no schema, so it must end up empty instead of keeping
    // left-over.xsd.
    fields.ed_NameSpace = "http://left.over/";
    fields.fn_ShematXSD = "left-over.xsd";
    test::ScriptedRegistry registry(automation::DefaultRegistry());

    EXPECT_EQ(Run(registry.Get()), std::optional<bool>(false));

    ASSERT_EQ(fields.fn_ShematXSD, "");
    // No XMLSchemaCache is created and schemas is never assigned. ErrorCode is the last member
    // read: the load itself reported no error, yet the result is false because nothing was
    // checked.
    EXPECT_EQ(registry.Journal(),
              (std::vector<std::string>{"new DOMDocument", "DOMDocument.validateOnParse = True",
                                        "DOMDocument.resolveExternals = True", "DOMDocument.async = False",
                                        "DOMDocument.load(" + Data("NoSchemaHintsNoNamespace.xml") + ")",
                                        "DOMDocument.parseError", "DOMParseError.ErrorCode",
                                        "release DOMDocument"}));
    EXPECT_EQ(view.MessageLines(),
              std::vector<std::string>{"box[Błąd \"XML.load(" + Data("NoSchemaHintsNoNamespace.xml") +
                                       ");\"]{0}: Nie podano schematu XSD: pole schematu jest puste i dokument nie "
                                       "wskazuje schematu, więc plik nie został sprawdzony ze schemą." + Idle});
    ExpectIdleAndDefaultCursor();
}

TEST_F(Weryfikacja1Test, MembersAreUsedInOrderAndTheLoadRunsIdleUnderTheHourglass) {
    Use("KwotaNotADecimal.xml", Data("schema.xsd"));
    test::ScriptedRegistry registry(automation::DefaultRegistry());
    std::vector<std::string> moments;
    // The callback runs while the method is still at work, so it reads the button and the cursor
    // as they are at that entry. An entry is cut at its first space, which turns
    // "DOMDocument.schemas = ..." into "DOMDocument.schemas"; the load entry stays whole as long
    // as the path has no space.
    registry.OnEntry([&](const std::string& entry) {
        if (entry.find(".schemas") != std::string::npos || entry.find(".load(") != std::string::npos)
            moments.push_back(entry.substr(0, entry.find(' ')) + (fields.b_Walidatuj_Enabled ? " idle" : " busy") +
                              (view.currentCursor == CR_HOURGLASS ? " hourglass" : ""));
    });

    EXPECT_EQ(Run(registry.Get()), std::optional<bool>(false));

    const std::string document = Data("KwotaNotADecimal.xml");
    // The order matters: validateOnLoad is set before add reads the schema, and the document's
    // properties and schemas are set before load, which uses them. The report is read while the
    // document still exists, and the objects are released in reverse order of creation.
    EXPECT_EQ(registry.Journal(),
              (std::vector<std::string>{"new XMLSchemaCache", "XMLSchemaCache.validateOnLoad = True",
                                        "XMLSchemaCache.add(http://zv.example/msxml6/, " + Data("schema.xsd") + ")",
                                        "new DOMDocument", "DOMDocument.validateOnParse = True",
                                        "DOMDocument.resolveExternals = True", "DOMDocument.async = False",
                                        "DOMDocument.schemas = MSXML2.XMLSchemaCache.6.0",
                                        "DOMDocument.load(" + document + ")", "DOMDocument.parseError",
                                        "DOMParseError.ErrorCode", "DOMParseError.reason", "DOMParseError.Line",
                                        "DOMParseError.LinePos", "DOMParseError.FilePos", "DOMParseError.srcText",
                                        "release DOMDocument", "release XMLSchemaCache"}));
    // Between these two moments the button is restored and the hourglass is set. A failure in the
    // schemas assignment is thus shown with the busy caption, and one in the load with the idle
    // caption.
    EXPECT_EQ(moments, (std::vector<std::string>{"DOMDocument.schemas busy",
                                                 "DOMDocument.load(" + document + ") idle hourglass"}));
}

TEST_F(Weryfikacja1Test, SchemaServedOverHttpIsFetchedAndUsed) {
    test::HttpFixtureServer server(DataDir);
    Use("KwotaNotADecimal.xml", server.Url("/schema.xsd"));

    EXPECT_EQ(Run(automation::DefaultRegistry()), std::optional<bool>(false));

    // Exactly one request: the schema is fetched once for the whole run, and nothing else is asked
    // of the server.
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"/schema.xsd"});
    const auto messages = view.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Błąd budowy pliku \"XML.load(" + Data("KwotaNotADecimal.xml") + ");\"");
}

TEST_F(Weryfikacja1Test, UnreachableSchemaRestoresTheButtonThenGoesToTheDefaultErrorDisplay) {
    // The port has no listener, so the connection is refused on the local machine and the test
    // needs no outside network.
    const std::string address = "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/schema.xsd";
    Use("valid.xml", address);

    // No value, unlike the false of a reported failure: the error from add leaves the method and
    // is displayed by its caller.
    EXPECT_EQ(Run(automation::DefaultRegistry()), std::nullopt);

    const auto messages = view.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, "error");
    EXPECT_EQ(messages[0].flags, MB_ICONERROR);
    // The validator's own text, which names the address it could not read.
    EXPECT_NE(messages[0].text.find(address), std::string::npos) << messages[0].text;
    // The caption was put back before the error was displayed, so the user does not see a busy
    // button behind the message.
    EXPECT_EQ(messages[0].buttonCaption, "Walidatuj");
    EXPECT_TRUE(messages[0].buttonEnabled);
    // The schema is added before the hourglass is set, so a failure there leaves no cursor change
    // to undo.
    EXPECT_EQ(view.Cursors(), std::vector<int>{});
    ExpectIdleAndDefaultCursor();
}

// Failures a real object cannot be made to have, injected by the scripted
// registry. In the expected lines %FILE% stands for the XML file's name.
struct FailureCase {
    // One row of the table, and also the end of the generated test's name, so it must be unique
    // and contain only letters, digits or underscores.
    const char* name;
    const char* document;
    const char* failingCreation;  // program identifier, or ""
    const char* failingMember;    // member name, or ""
    // Empty when the error leaves the method, false when the method reports it and stops, true
    // when the run goes on to a load without errors.
    std::optional<bool> result;
    std::vector<std::string> messages;
};

// Joins the fixture with the table's parameter, so that the rows share the form, the view and Run.
class Weryfikacja1Failure : public Weryfikacja1Test, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Weryfikacja1Failure, IsReportedAsTheMethodSaysAndLeavesTheWindowIdle) {
    const FailureCase& c = GetParam();
    Use(c.document, Data("schema.xsd"));
    test::ScriptedRegistry registry(automation::DefaultRegistry());
    // Tests the first character: an empty text means that nothing of this kind fails. The names
    // are handed on as they are, so they have to match the program identifier or the member
    // exactly.
    if (*c.failingCreation) registry.FailCreation(c.failingCreation, "Klasa niezarejestrowana");
    if (*c.failingMember) registry.FailMember(c.failingMember, "Odmowa dostępu");

    EXPECT_EQ(Run(registry.Get()), c.result);

    std::vector<std::string> expected;
    // The rows cannot hold the full path, which depends on where the test data lies, so it is
    // filled in here.
    for (const std::string& line : c.messages) expected.push_back(Replaced(line, "%FILE%", Data(c.document)));
    EXPECT_EQ(view.MessageLines(), expected);
    ExpectIdleAndDefaultCursor();
    // Every object made is released by the time the method has left.
    const auto journal = registry.Journal();
    const auto has = [&](const std::string& entry) {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    };
    for (const std::string name : {"XMLSchemaCache", "DOMDocument"}) {
        SCOPED_TRACE(name);
        // A creation that was told to fail counts as not made even if the journal has its "new"
        // entry. In the SchemaCacheCreation row "MSXML2.XMLSchemaCache.6.0" equals
        // failingCreation, so made is false and a release entry would be an error.
        const bool made = has("new " + name) && std::string(c.failingCreation) != "MSXML2." + name + ".6.0";
        EXPECT_EQ(has("release " + name), made);
    }
}

// Shared by four rows: a failure in load, parseError, ErrorCode or srcText is reported as a failed
// load. It ends with Idle because the button is restored before the load begins.
const std::string LoadBox = "box[Błąd \"XML.load(%FILE%);\"]{0}: Odmowa dostępu" + Idle;

// Rows follow the order in which the method uses the members. A failed creation gives a plain
// message and false. A failed property gives no result and an "error:" line, where the default
// display adds a full stop to the injected text. Only a failed schemas assignment lets the run
// continue, so that row expects two messages. The doubled backslash is deliberate: MessageLines
// shows a carriage return as the two characters \r.
INSTANTIATE_TEST_SUITE_P(
    Table, Weryfikacja1Failure,
    ::testing::Values(
        FailureCase{"SchemaCacheCreation", "valid.xml", "MSXML2.XMLSchemaCache.6.0", "", false,
                    {"plain: Błąd \"CreateOLEObject(MSXML2.XMLSchemaCache.6.0)\"\\rKlasa niezarejestrowana" + Busy}},
        FailureCase{"ValidateOnLoadIsUnguarded", "valid.xml", "", "validateOnLoad", std::nullopt,
                    {"error: Odmowa dostępu." + Busy}},
        FailureCase{"AddRestoresTheButtonFirst", "valid.xml", "", "add", std::nullopt,
                    {"error: Odmowa dostępu." + Idle}},
        FailureCase{"DocumentCreation", "valid.xml", "MSXML2.DOMDocument.6.0", "", false,
                    {"plain: Błąd \"CreateOLEObject(MSXML2.DOMDocument.6.0)\"\\rKlasa niezarejestrowana" + Busy}},
        FailureCase{"ValidateOnParseIsUnguarded", "valid.xml", "", "validateOnParse", std::nullopt,
                    {"error: Odmowa dostępu." + Busy}},
        FailureCase{"ResolveExternalsIsUnguarded", "valid.xml", "", "resolveExternals", std::nullopt,
                    {"error: Odmowa dostępu." + Busy}},
        FailureCase{"AsyncIsUnguarded", "valid.xml", "", "async", std::nullopt,
                    {"error: Odmowa dostępu." + Busy}},
        // The document is then loaded without schemas: the invalid amount
        // goes unnoticed.
        FailureCase{"SchemasThenLoadWithoutSchemas", "KwotaNotADecimal.xml", "", "schemas", true,
                    {"plain: Błąd \"XML.schemas (MSXML2.XMLSchemaCache.6.0):= XSDL\"\\rOdmowa dostępu" + Busy,
                     "plain: Plik XML zgodny ze schemą xsd" + Idle}},
        FailureCase{"Load", "valid.xml", "", "load", false, {LoadBox}},
        FailureCase{"ParseError", "valid.xml", "", "parseError", false, {LoadBox}},
        FailureCase{"ErrorCode", "valid.xml", "", "ErrorCode", false, {LoadBox}},
        FailureCase{"ReadingTheReport", "KwotaNotADecimal.xml", "", "srcText", false, {LoadBox}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zv
