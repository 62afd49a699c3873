/*
 * Runs Weryfikacja2 without a window and checks its result, its messages, the cursor changes and
 * the fields it leaves behind. Run fills a FormState, builds a ValidationRequest on a
 * RecordingView and calls RunSelectedMethod. The validator objects come from ScriptedServices,
 * which hands each call on to the xsd classes unless a test has given that step a failure text.
 * Schemas come from test data or from servers that the tests start themselves. A test with several
 * runs replaces the recorder, so that the messages of one run are not counted with those of the
 * next.
 */
#include <algorithm>
#include <chrono>
#include <thread>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HttpFixtureServer.h"
#include "RecordingView.h"
#include "ValidationRequest.h"
#include "Weryfikacja2.h"
#include "XsdFixtures.h"

namespace zv {
namespace {

using test::XsdData;

// A recorded message ends with the button's caption and state at that moment. Expecting kBusy or
// kIdle therefore also checks whether the message came before or after the button was reset.
const std::string kBusy = " @Weryfikacja f(IXML) XML ... (disabled)";
const std::string kIdle = " @Walidatuj";

// The schema-stage report around one namespace, schema and failure text, as
// RecordingView writes it (line breaks escaped).
std::string SchemaStageLine(const std::string& ns, const std::string& schema, const std::string& failure) {
    // The three values go in exactly as given, with no escaping of markup. The line ends in kBusy
    // because this report is shown while the button still has the run's caption.
    return "box[Błąd weryfikatora]{0}: <Blad typ=\"Problem z weryfikatorem XSD\">\\r<NameSpace>" + ns +
           "</NameSpace>\\r<Schema>" + schema + "</Schema>\\r<Komunikat>" + failure +
           "</Komunikat>\\r</Blad>\\r\\rSprawdź czy :\\r- masz niezbędne do weryfikacji aktywne połączenie z internetem.\\r"
           "- nie ma problemów ze stroną zawierającą adres wzorców weryfikacji XSD" +
           kBusy;
}

// Validator objects that fail at the step a test names.
struct ScriptedServices : XsdServices {
    // An empty text lets the step work; any other is thrown as the message of a runtime_error.
    // Each step has a member of its own, so a table can pick one by pointer to member.
    std::string failCreateDocument, failLoad, failCreateCache, failAdd, failValidate;
    // Counts the requests for either kind of object, including those that then fail, since it is
    // raised before the throw.
    int created = 0;

    // Looks up the failure text when the step is called, not when the document is created, and
    // otherwise leaves the work to xsd::Document. It refers to the services, which must outlive
    // it.
    struct Doc : xsd::Document {
        explicit Doc(ScriptedServices& s) : services(s) {}
        xsd::LoadResult load(const std::string& path) override {
            if (!services.failLoad.empty()) throw std::runtime_error(services.failLoad);
            return xsd::Document::load(path);
        }
        xsd::ParseError validate() override {
            if (!services.failValidate.empty()) throw std::runtime_error(services.failValidate);
            return xsd::Document::validate();
        }
        ScriptedServices& services;
    };
    // Can fail only while a schema is added; a failure to create the cache is thrown by
    // CreateSchemaCache before this object exists.
    struct Cache : xsd::SchemaCache {
        explicit Cache(ScriptedServices& s) : services(s) {}
        void add(const std::string& ns, const std::string& location) override {
            if (!services.failAdd.empty()) throw std::runtime_error(services.failAdd);
            xsd::SchemaCache::add(ns, location);
        }
        ScriptedServices& services;
    };

    std::unique_ptr<xsd::Document> CreateDocument() override {
        ++created;
        if (!failCreateDocument.empty()) throw std::runtime_error(failCreateDocument);
        return std::make_unique<Doc>(*this);
    }
    std::shared_ptr<xsd::SchemaCache> CreateSchemaCache() override {
        ++created;
        if (!failCreateCache.empty()) throw std::runtime_error(failCreateCache);
        return std::make_shared<Cache>(*this);
    }
};

// One request with IXMLDOM selected. The preparation keeps the typed fields
// (cbh_GetFromXML off) and fills the namespace from the document.
class Weryfikacja2Test : public ::testing::Test {
protected:
    Weryfikacja2Test() {
        fields.cbh_GetFromXML = false;
        fields.xsd_2 = true;
    }

    // Gives true for a valid document, false for an invalid one or a failed stage, and no value
    // after a stop. An empty optional equals neither true nor false, so a stopped run fails both
    // kinds of comparison. With `ns` left empty, the preparation may fill fields.ed_NameSpace from
    // the document.
    std::optional<bool> Run(const std::string& xml, const std::string& schema, const std::string& ns = "",
                            bool collectErrors = false) {
        fields.JvFilenameEdit_XML = xml;
        fields.fn_ShematXSD = schema;
        fields.ed_NameSpace = ns;
        MethodTable methods;
        // Uses the fixture's `services` as they stand during the run, so a test has to set its
        // failure texts before it calls Run.
        methods.Weryfikacja2 = [this](ValidationRequest& form) { return Weryfikacja2(form, services); };
        ValidationRequest request(fields, *recorder, methods);
        request.Control.SetCollectErrors(collectErrors);
        return request.RunSelectedMethod();
    }

    // Must stay declared before `recorder`, whose initialiser uses it: members are initialised in
    // the order of their declaration.
    FormState fields;
    // Replaced for each case of a table.
    std::unique_ptr<test::RecordingView> recorder = std::make_unique<test::RecordingView>(fields);
    // Looks the recorder up on each call, so it follows a replacement. References taken from an
    // earlier view end with that view.
    test::RecordingView& view() { return *recorder; }
    ScriptedServices services;
};

TEST_F(Weryfikacja2Test, AValidDocumentGivesOnePlainMessageAfterTheButtonIsIdle) {
    const std::string xml = XsdData("valid.xml");
    EXPECT_EQ(Run(xml, test::LocalDeklaracjaSchema()), true);
    EXPECT_EQ(view().MessageLines(), std::vector<std::string>{"plain: Budowa pliku " + xml + " zgodna ze schemą XSD" + kIdle});
    EXPECT_EQ(fields.ed_NameSpace, test::kDeklaracjaNs);
    // The wait cursor covers the schema stage only; the message has the default one.
    EXPECT_EQ(view().Cursors(), (std::vector<int>{CR_HOURGLASS, CR_DEFAULT}));
    EXPECT_EQ(view().Messages().front().cursor, CR_DEFAULT);
}

TEST_F(Weryfikacja2Test, AnInvalidDocumentIsReportedWithItsNegativeCodeAndPlace) {
    const std::string schema = test::LocalDeklaracjaSchema();
    EXPECT_EQ(Run(XsdData("wrong-enumeration.xml"), schema), false);
    // The place is just past the end of the faulty element, not its start. In the quoted line the
    // indent (2), <Naglowek> (10), <KodFormularza> (15), PIT-99 (6) and its end tag (16) make 49
    // characters, so LinePos is 50.
    EXPECT_EQ(view().MessageLines(),
              std::vector<std::string>{
                  "box[Błąd budowy - ErrorCode: -1072895998]{0}: Wg " + schema +
                  "\\r\\n\\r\\n/Deklaracja/Naglowek/KodFormularza: wartość 'PIT-99' jest niedozwolona; "
                  "dozwolona jest jedna z wartości: PIT-11, VAT-7\\rLine: 3, LinePos: 50, FilePos: 146\\r"
                  "srcText:   <Naglowek><KodFormularza>PIT-99</KodFormularza><Rok>2026</Rok></Naglowek>" +
                  kIdle});
    EXPECT_EQ(view().Cursors(), (std::vector<int>{CR_HOURGLASS, CR_DEFAULT}));
}

// The window asks for every error: the report keeps its text and offers the
// whole list, in document order, as its details; without the list the box
// is a plain one.
TEST_F(Weryfikacja2Test, TheReportOffersEveryErrorAsItsDetailsWhenAsked) {
    const std::string schema = test::LocalDeklaracjaSchema();
    EXPECT_EQ(Run(XsdData("several-errors.xml"), schema, "", true), false);
    const std::vector<test::ViewCall> shown = view().Messages();
    ASSERT_EQ(shown.size(), 1u);
    // With 0 as its start, rfind can match only at the beginning of the text, so this is a prefix
    // check. The message itself holds real line breaks, unlike the escaped ones in MessageLines.
    EXPECT_EQ(shown[0].text.rfind("Wg " + schema + "\r\n\r\n", 0), 0u) << shown[0].text;
    const std::string& details = shown[0].details;
    // The two values stand in different faulty places of the document, so their positions in the
    // list show its order. Both must be found first: npos is the largest size_t, and a missing
    // `fourth` would satisfy the less-than check.
    const std::size_t second = details.find("'1,50'");
    const std::size_t fourth = details.find("'2,00'");
    EXPECT_NE(second, std::string::npos) << details;
    EXPECT_NE(fourth, std::string::npos) << details;
    EXPECT_LT(second, fourth) << details;
    EXPECT_NE(details.find("p:Pozycja"), std::string::npos) << details;

    recorder = std::make_unique<test::RecordingView>(fields);
    EXPECT_EQ(Run(XsdData("several-errors.xml"), schema), false);
    ASSERT_EQ(view().Messages().size(), 1u);
    EXPECT_EQ(view().Messages()[0].details, "");
}

// The document brings no namespace, so the field stays empty through the preparation and the
// schema is added under "".
TEST_F(Weryfikacja2Test, AnEmptyNamespaceIsPassedAsTheEmptyNamespace) {
    EXPECT_EQ(Run(XsdData("bez-przestrzeni.xml"), XsdData("bez-przestrzeni.xsd")), true);
}

// The typed values go into the report as they are: no escaping of markup,
// an empty schema field gives an empty Schema part.
TEST_F(Weryfikacja2Test, SchemaStageReportShowsTheFieldsUnchanged) {
    struct Case {
        const char* name;
        std::string ns, schema, failure;
    };
    const Case cases[] = {
        {"empty schema field", "", "", "Nie podano położenia schematu"},
        {"markup characters", "urn:a&b<c>\"", "x&y<z>.xsd", "Nie można odczytać schematu 'x&y<z>.xsd': nie ma takiego pliku"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = std::make_unique<test::RecordingView>(fields);
        // This document leaves the namespace field as typed, so the report can be compared with
        // c.ns itself; valid.xml would have filled the empty one with kDeklaracjaNs.
        EXPECT_EQ(Run(XsdData("bez-przestrzeni.xml"), c.schema, c.ns), false);
        EXPECT_EQ(view().MessageLines(), std::vector<std::string>{SchemaStageLine(c.ns, c.schema, c.failure)});
        // The report was shown with the button still busy, but it must be idle again by the time
        // the run returns.
        EXPECT_EQ(fields.b_Walidatuj_Caption, "Walidatuj");
        EXPECT_TRUE(fields.b_Walidatuj_Enabled);
    }
}

TEST_F(Weryfikacja2Test, AnUnreachableSchemaAddressFailsTheSchemaStage) {
    // Nothing listens on this port, so the connection is refused without any outside network. The
    // expected text repeats the port, which can differ from run to run.
    const int port = test::ClosedPort();
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/wzor/schemat.xsd";
    EXPECT_EQ(Run(XsdData("valid.xml"), address), false);
    EXPECT_EQ(view().MessageLines(),
              std::vector<std::string>{SchemaStageLine(test::kDeklaracjaNs, address,
                                                       "Nie można odczytać schematu '" + address +
                                                           "': tego wzoru nie ma w programie ani w pamięci podręcznej, a serwer '127.0.0.1:" +
                                                           std::to_string(port) + "' nie przyjmuje połączeń")});
    EXPECT_EQ(view().Cursors(), (std::vector<int>{CR_HOURGLASS, CR_DEFAULT}));
    // The cursor is back to the default before the report appears, on this failing path too.
    EXPECT_EQ(view().Messages().front().cursor, CR_DEFAULT);
}

// The server gives no answer, so the run can be ended promptly only by breaking off its wait. The
// request is built here and not in Run, because the second thread needs its Control.
TEST_F(Weryfikacja2Test, AStopWhileASchemaServerIsSilentEndsTheRunAtOnce) {
    test::SilentServer silent;
    fields.JvFilenameEdit_XML = XsdData("valid.xml");
    fields.fn_ShematXSD = silent.Url("/wzor/schemat.xsd");
    MethodTable methods;
    methods.Weryfikacja2 = [this](ValidationRequest& form) { return Weryfikacja2(form, services); };
    ValidationRequest request(fields, view(), methods);
    // RunSelectedMethod blocks this thread, so the stop has to come from another one. The 300 ms
    // give the run time to reach the waiting server first.
    std::thread stopper([&request] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        request.Control.Cancel();
    });
    EXPECT_EQ(request.RunSelectedMethod(), std::nullopt);
    // The thread refers to `request`, so it must end before that leaves scope; destroying a
    // std::thread that has not been joined would also terminate the program.
    stopper.join();
    // The stop notice is the only message: the broken-off schema request must not be reported as a
    // failure of the schema stage as well.
    EXPECT_EQ(view().MessageLines(), std::vector<std::string>{"plain: Weryfikacja przerwana." + kIdle});
}

TEST_F(Weryfikacja2Test, ASchemaByWebAddressValidates) {
    test::HttpFixtureServer server(std::string(ZV_TEST_DATA) + "/xsd");
    // The schema text is made with the server's own address, which is known only once the server
    // exists, so it is added after construction.
    server.Serve("/wzor/schemat.xsd", 200, test::DeklaracjaSchemaText(server.Url("")));
    // An invalid document says more here than a valid one: the place reported for its error shows
    // that the fetched schema was really applied.
    EXPECT_EQ(Run(XsdData("pattern-violation.xml"), server.Url("/wzor/schemat.xsd")), false);
    ASSERT_EQ(view().Messages().size(), 1u);
    EXPECT_EQ(view().Messages().front().caption, "Błąd budowy - ErrorCode: -1072895998");
    EXPECT_NE(view().Messages().front().text.find("Line: 4, LinePos: 36, FilePos: 208\r"), std::string::npos);
}

// Every step of a stage fails into that stage's report.
TEST_F(Weryfikacja2Test, InjectedFailuresGoToTheirStagesReport) {
    // `step` picks the failure text to set. `documentStage` tells which report to expect: creating
    // and loading the document belong to the first stage, while the cache, the adding and the
    // validation belong to the schema stage.
    struct Case {
        const char* name;
        std::string ScriptedServices::*step;
        bool documentStage;
    };
    const Case cases[] = {
        {"document creation", &ScriptedServices::failCreateDocument, true},
        {"load", &ScriptedServices::failLoad, true},
        {"cache creation", &ScriptedServices::failCreateCache, false},
        {"add", &ScriptedServices::failAdd, false},
        {"validate", &ScriptedServices::failValidate, false},
    };
    const std::string schema = test::LocalDeklaracjaSchema();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the failure set by the case before, so exactly one step fails in each round.
        services = ScriptedServices{};
        services.*c.step = "Klasa niezarejestrowana";
        recorder = std::make_unique<test::RecordingView>(fields);
        EXPECT_EQ(Run(XsdData("valid.xml"), schema), false);
        if (c.documentStage) {
            EXPECT_EQ(view().MessageLines(), std::vector<std::string>{"box[Błąd utworzenia obiektu weryfikacji]{16}: "
                                                                    "XML CoDOMDocument60.Create:Klasa niezarejestrowana" +
                                                                    kBusy});
            // The wait cursor is set only for the schema stage, so a failure before it leaves the
            // cursor untouched.
            EXPECT_TRUE(view().Cursors().empty());
            // Pending messages are processed just before the report.
            const auto& calls = view().Calls();
            const auto box = std::find_if(calls.begin(), calls.end(), [](const test::ViewCall& v) { return v.IsMessage(); });
            // The next line reads the call before the box, which does not exist if the box came
            // first, so the test must stop here in that case.
            ASSERT_NE(box, calls.begin());
            EXPECT_EQ((box - 1)->kind, "process");
        } else {
            EXPECT_EQ(view().MessageLines(),
                      std::vector<std::string>{SchemaStageLine(test::kDeklaracjaNs, schema, "Klasa niezarejestrowana")});
            EXPECT_EQ(view().Cursors(), (std::vector<int>{CR_HOURGLASS, CR_DEFAULT}));
        }
        EXPECT_EQ(fields.b_Walidatuj_Caption, "Walidatuj");
        EXPECT_TRUE(fields.b_Walidatuj_Enabled);
    }
}

// The document does not exist, so the run ends before the method asks for any validator object or
// touches the cursor.
TEST_F(Weryfikacja2Test, NothingHappensWhenThePreparationRefuses) {
    EXPECT_EQ(Run(XsdData("no-such.xml"), test::LocalDeklaracjaSchema()), false);
    EXPECT_EQ(services.created, 0);
    EXPECT_TRUE(view().Cursors().empty());
    // Searches for the caption alone, without the "(disabled)" part of kBusy, so it would be found
    // whatever the button's state.
    for (const auto& line : view().MessageLines()) EXPECT_EQ(line.find("Weryfikacja f(IXML)"), std::string::npos) << line;
}

}  // namespace
}  // namespace zv
