// The "Validate.dll" method: what it passes to the validator library and the
// messages it shows, with a stand-in library for outcomes the real one never
// gives, and end to end with the real one.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "DefaultMethods.h"
#include "FileNameRule.h"
#include "RecordingView.h"
#include "ValidationRequest.h"
#include "Weryfikacja3.h"
#include "autostring/AutoString.hpp"

namespace zv {
namespace {

const std::string kData = std::string(ZV_TEST_DATA) + "/mwxmlvalidator";
const std::string kXml = kData + "/deklaracja.xml";
const std::string kXsd = kData + "/deklaracja.xsd";

// What the stand-in library answers.
struct Answer {
    int32_t status = 0;
    int32_t line = 0;
    int32_t position = 0;
    const char* message = nullptr;  // null: the field stays null
    const char* sourceUri = nullptr;
    const char* throwText = nullptr;  // raise this instead of answering
};

// What it was given.
struct Seen {
    int calls = 0;
    std::string xml;
    std::string schema;
    bool recordCameEmpty = false;
    std::string button;
};

Answer answer;
Seen seen;
const FormState* fakeFields = nullptr;
ValidationRequest* fakeRequest = nullptr;

int32_t FakeValidateFilePath(const zvChar16* xmlPath, const zvChar16* schemaPath, TValidationResult* result,
                             const TValidationLimits*, const TValidationControl*) {
    ++seen.calls;
    seen.xml = autostring::ToUtf8(xmlPath, std::char_traits<char16_t>::length(xmlPath));
    seen.schema = autostring::ToUtf8(schemaPath, std::char_traits<char16_t>::length(schemaPath));
    seen.recordCameEmpty = result->ErrorMessage == nullptr && result->SourceUri == nullptr;
    seen.button = fakeFields->b_Walidatuj_Caption + (fakeFields->b_Walidatuj_Enabled ? "" : " (disabled)");
    if (answer.throwText != nullptr) throw std::runtime_error(answer.throwText);
    result->StatusCode = answer.status;
    result->LineNumer = answer.line;
    result->LinePosition = answer.position;
    if (answer.message != nullptr) result->ErrorMessage = autostring::AllocUtf8(answer.message);
    if (answer.sourceUri != nullptr) result->SourceUri = autostring::AllocUtf8(answer.sourceUri);
    return 77;  // never looked at
}

// One request whose third method is Weryfikacja3 over a stand-in library.
struct Request {
    FormState fields;
    test::RecordingView view{fields};
    ValidationRequest request;

    explicit Request(ValidateFilePathFunction library = &FakeValidateFilePath)
        : request(fields, view, MethodTable{nullptr, nullptr, [library](ValidationRequest& form) {
                                                return Weryfikacja3(form, library);
                                            }}) {
        fields.xsd_2 = false;
        fields.xsd_3 = true;
        fields.cbh_GetFromXML = false;
        fields.JvFilenameEdit_XML = kXml;
        fields.fn_ShematXSD = kXsd;
        answer = Answer{};
        seen = Seen{};
        fakeFields = &fields;
    }

    std::optional<bool> Run() { return request.RunSelectedMethod(); }

    void ExpectIdle() const {
        EXPECT_EQ(fields.b_Walidatuj_Caption, "Walidatuj");
        EXPECT_TRUE(fields.b_Walidatuj_Enabled);
        EXPECT_TRUE(view.Cursors().empty()) << "this method sets no wait cursor";
    }
};

const std::string kBusy = " @Weryfikacja by DLL ... (disabled)";

struct Outcome {
    const char* name;
    Answer answer;
    bool result;
    std::string messageLine;
};

void PrintTo(const Outcome& o, std::ostream* os) { *os << o.name; }

class LibraryOutcome : public ::testing::TestWithParam<Outcome> {};

TEST_P(LibraryOutcome, ShowsOneMessageThenRestoresTheButton) {
    Request r;
    const Outcome& o = GetParam();
    answer = o.answer;

    EXPECT_EQ(r.Run(), std::optional<bool>(o.result));

    EXPECT_EQ(r.view.MessageLines(), std::vector<std::string>{o.messageLine});
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.recordCameEmpty);
    EXPECT_EQ(seen.button, "Weryfikacja by DLL ... (disabled)");
    r.ExpectIdle();
}

const std::string kReportHead = "Wg " + kXsd + "\\r\\n\\r\\n";

INSTANTIATE_TEST_SUITE_P(
    Weryfikacja3, LibraryOutcome,
    ::testing::Values(
        // The texts of a success are freed unread.
        Outcome{"validWithLeftoverText", {0, 9, 9, "niewidoczny", "file:///x", nullptr}, true,
                "plain: Budowa pliku " + kXml + " zgodna ze schemą XSD" + kBusy},
        Outcome{"negativeStatus", {-7, 12, 3, "Błąd – żółć", "http://crd.gov.pl/schemat.xsd", nullptr}, false,
                "box[Błąd budowy - ErrorCode: -7]{0}: " + kReportHead +
                    "Message: Błąd – żółć\\rLine: 12, LinePos: 3\\rSourceUri: http://crd.gov.pl/schemat.xsd" + kBusy},
        Outcome{"nullTextsReadAsEmpty", {2, -1, 0, nullptr, nullptr, nullptr}, false,
                "box[Błąd budowy - ErrorCode: 2]{0}: " + kReportHead + "Message: \\rLine: -1, LinePos: 0\\rSourceUri: " +
                    kBusy},
        Outcome{"errorInTheLibraryStep", {0, 0, 0, nullptr, nullptr, "Biblioteka nie odpowiada"}, false,
                "plain: Biblioteka nie odpowiada" + kBusy}),
    [](const auto& p) { return std::string(p.param.name); });

// Steps 2 and 7: the busy caption is shown and painted before the call; the
// idle state comes back after the message.
TEST(Weryfikacja3, BusyCaptionIsPaintedBeforeTheCallAndIdleComesAfterTheMessage) {
    Request r;
    answer.status = 1;
    r.Run();
    const auto& calls = r.view.Calls();
    size_t busy = 0;
    while (busy < calls.size() && calls[busy].buttonCaption != "Weryfikacja by DLL ...") ++busy;
    ASSERT_LT(busy, calls.size());
    std::vector<std::string> kinds;
    for (size_t i = busy; i < calls.size(); ++i) kinds.push_back(calls[i].kind);
    const std::vector<std::string> expected{"button", "repaint", "process", "box", "button", "button", "process"};
    EXPECT_EQ(kinds, expected);
}

// The library gets file names (a folder gains its delimiter); the report
// shows the field's text. A web address passes unchanged.
TEST(Weryfikacja3, LibraryGetsFileNamesAndTheReportShowsTheFieldText) {
    // ".xsd" in the folder's name keeps the preparation from completing it.
    const std::string folder = (std::filesystem::temp_directory_path() / "zv-dll-schematy.xsd").string();
    std::filesystem::create_directories(folder);
    struct {
        std::string field;
        std::string schemaSeen;
    } const cases[] = {
        {folder, folder + PathDelimiter},
        {"http://crd.gov.pl/wzor/2023/12/13/13064/schemat.xsd", "http://crd.gov.pl/wzor/2023/12/13/13064/schemat.xsd"},
        {kXsd, kXsd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Request r;
        answer.status = -1;
        r.fields.fn_ShematXSD = c.field;
        r.Run();
        EXPECT_EQ(seen.schema, c.schemaSeen);
        EXPECT_EQ(seen.xml, kXml);
        ASSERT_EQ(r.view.Messages().size(), 1u);
        EXPECT_EQ(r.view.Messages()[0].text.rfind("Wg " + c.field + "\r\n\r\n", 0), 0u) << r.view.Messages()[0].text;
    }
}

// A failed preparation has its say first; the library is still asked, with
// the emptied schema field as an empty string.
TEST(Weryfikacja3, GoesOnAfterAFailedPreparation) {
    Request r;
    r.fields.cbh_GetFromXML = true;
    r.fields.JvFilenameEdit_XML = kData + "/brak-pliku.xml";
    answer.status = -3;
    answer.message = "Nie podano schematu XSD";

    EXPECT_EQ(r.Run(), std::optional<bool>(false));

    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.schema, "");
    EXPECT_EQ(seen.button, "Weryfikacja by DLL ...");  // preparation already made it enabled
    const auto lines = r.view.MessageLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("plain: Błąd wczytania pliku XML:\\r", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "box[Błąd budowy - ErrorCode: -3]{0}: Wg \\r\\n\\r\\nMessage: Nie podano schematu XSD\\rLine: "
                        "0, LinePos: 0\\rSourceUri:  @Weryfikacja by DLL ...");
    r.ExpectIdle();
}

// A file longer than the preparation's first reads is checked for
// well-formedness while the library runs. When it turns out malformed near
// its end, the user sees what the preparation that reads it whole shows
// first, then the library's verdict on the fields that failed load left
// (here: no schema); a well-formed one is asked about once, with the schema
// the document names.
TEST(Weryfikacja3, ALateMalformationIsShownFirstAndTheLibraryAskedWithTheFieldsItLeft) {
    const std::string folder = ::testing::TempDir() + "/zv-w3-overlap-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const auto write = [&](const std::string& name, bool malformed) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Deklaracja xmlns=\"http://zvsondrex.test/deklaracja/\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"http://zvsondrex.test/deklaracja/ " +
                           kXsd + "\">\n";
        for (int i = 0; i < 100000; ++i) text += "  <!-- pozycja " + std::to_string(i) + " -->\n";
        text += malformed ? "  <Kwota>1.00</Kwot>\n</Deklaracja>\n" : "  <Kwota>1.00</Kwota>\n</Deklaracja>\n";
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    {
        SCOPED_TRACE("malformed near its end");
        const std::string path = write("malformed.xml", true);
        std::string expected;
        {
            FormState fields;
            fields.JvFilenameEdit_XML = path;
            test::RecordingView view(fields);
            ValidationRequest reference(fields, view, {});
            ASSERT_FALSE(reference.PrepareDocument());
            ASSERT_EQ(view.MessageLines().size(), 1u);
            expected = view.MessageLines()[0];
        }
        Request r;
        r.fields.cbh_GetFromXML = true;
        r.fields.fn_ShematXSD.clear();
        r.fields.JvFilenameEdit_XML = path;
        answer.status = -3;
        answer.message = "Nie podano schematu XSD";

        EXPECT_EQ(r.Run(), std::optional<bool>(false));

        EXPECT_EQ(seen.calls, 2) << "asked first while the check ran, then again after the failure";
        EXPECT_EQ(seen.schema, "");
        EXPECT_EQ(seen.button, "Weryfikacja by DLL ...");
        EXPECT_EQ(r.view.MessageLines(),
                  (std::vector<std::string>{expected, "box[Błąd budowy - ErrorCode: -3]{0}: Wg \\r\\n\\r\\nMessage: Nie podano "
                                                      "schematu XSD\\rLine: 0, LinePos: 0\\rSourceUri:  @Weryfikacja by DLL ..."}));
        EXPECT_EQ(r.fields.ed_NameSpace, "");
        EXPECT_TRUE(r.request.DocumentInvalid);
        r.ExpectIdle();
    }
    {
        SCOPED_TRACE("well-formed");
        const std::string path = write("valid.xml", false);
        Request r;
        r.fields.cbh_GetFromXML = true;
        r.fields.fn_ShematXSD.clear();
        r.fields.JvFilenameEdit_XML = path;

        EXPECT_EQ(r.Run(), std::optional<bool>(true));

        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.schema, kXsd);
        EXPECT_EQ(r.view.MessageLines(),
                  std::vector<std::string>{"plain: Budowa pliku " + path + " zgodna ze schemą XSD" + kBusy});
        r.ExpectIdle();
    }
    std::filesystem::remove_all(folder);
}

// With every error listed as it is found, nothing of a call made before the
// late failure reaches the list: the first error waits for the check, and
// a malformed file stops that call. The listing then holds what the
// sequential flow lists: the errors of the call made after the load failure.
int streamingCalls = 0;
bool stoppedAfterFirstError = false;

int32_t StreamingLibrary(const zvChar16*, const zvChar16*, TValidationResult* result, const TValidationLimits*,
                         const TValidationControl* control) {
    ++streamingCalls;
    const std::string reason = "błąd z wywołania " + std::to_string(streamingCalls);
    control->Error(control->Context, 1, 2, 3, "/Deklaracja", reason.c_str());
    if (__atomic_load_n(control->Cancel, __ATOMIC_RELAXED) != 0) {
        stoppedAfterFirstError = true;
        result->StatusCode = MWXV_CANCELLED;
        return MWXV_CANCELLED;
    }
    control->Error(control->Context, 4, 5, 6, "/Deklaracja", reason.c_str());
    result->StatusCode = MWXV_INVALID;
    result->ErrorMessage = autostring::AllocUtf8(reason.c_str());
    return MWXV_INVALID;
}

TEST(Weryfikacja3, ErrorsListedAsFoundComeOnlyFromTheCallAfterALateFailure) {
    const std::string path = ::testing::TempDir() + "/zv-w3-streaming-" + std::to_string(getpid()) + ".xml";
    {
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Deklaracja xmlns=\"http://zvsondrex.test/deklaracja/\">\n";
        for (int i = 0; i < 100000; ++i) out << "  <!-- pozycja " << i << " -->\n";
        out << "  <Kwota>1.00</Kwot>\n</Deklaracja>\n";
    }
    Request r(&StreamingLibrary);
    r.fields.JvFilenameEdit_XML = path;
    r.request.Control.SetCollectErrors(true);
    std::vector<std::string> listed;
    r.request.Control.Errors().SetSink([&](const FoundError& error) { listed.push_back(error.reason); });
    streamingCalls = 0;
    stoppedAfterFirstError = false;

    EXPECT_EQ(r.Run(), std::optional<bool>(false));

    EXPECT_EQ(streamingCalls, 2);
    EXPECT_TRUE(stoppedAfterFirstError) << "the call made before the failure is stopped at its first error";
    EXPECT_EQ(listed, (std::vector<std::string>{"błąd z wywołania 2", "błąd z wywołania 2"}));
    const auto lines = r.view.MessageLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("plain: Błąd wczytania pliku XML:\\r", 0), 0u) << lines[0];
    EXPECT_NE(lines[1].find("błąd z wywołania 2"), std::string::npos) << lines[1];
    std::remove(path.c_str());
}

// The request's control reaches the library: a stop raises the library's
// flag and its MWXV_CANCELLED ends the run with the one stop message; the
// library's progress and errors land in the control.
const TValidationControl* seenControl = nullptr;
bool sawStopFlag = false;

int32_t StoppedLibrary(const zvChar16*, const zvChar16*, TValidationResult* result, const TValidationLimits*,
                       const TValidationControl* control) {
    seenControl = control;
    control->Progress(control->Context, 100, 400);
    control->Error(control->Context, 3, 7, 95, "/tns:JPK/tns:K_1[2]", "powód");
    fakeRequest->Control.Cancel();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const auto raised = [control] { return __atomic_load_n(control->Cancel, __ATOMIC_RELAXED) != 0; };
    while (!raised() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sawStopFlag = raised();
    result->StatusCode = MWXV_CANCELLED;
    result->ErrorMessage = autostring::AllocUtf8("przerwano");  // freed, never shown
    return MWXV_CANCELLED;
}

TEST(Weryfikacja3, StopInTheLibraryEndsTheRunWithTheStopMessage) {
    Request r(&StoppedLibrary);
    FormState& fields = r.fields;
    test::RecordingView& view = r.view;
    ValidationRequest& request = r.request;
    fakeRequest = &request;
    request.Control.SetCollectErrors(true);

    EXPECT_EQ(request.RunSelectedMethod(), std::nullopt);

    EXPECT_TRUE(sawStopFlag);
    EXPECT_EQ(view.MessageLines(), std::vector<std::string>{"plain: Weryfikacja przerwana. @Walidatuj"});
    EXPECT_EQ(fields.b_Walidatuj_Caption, "Walidatuj");
    EXPECT_EQ(request.Control.Percent(), 25);
    ASSERT_EQ(request.Control.Errors().Kept().size(), 1u);
    const FoundError& error = request.Control.Errors().Kept()[0];
    EXPECT_EQ(error.line, 3);
    EXPECT_EQ(error.column, 7);
    EXPECT_EQ(error.offset, 95);
    EXPECT_EQ(error.path, "/tns:JPK/tns:K_1[2]");
    EXPECT_EQ(error.reason, "powód");
}

// Every error only when the request wants them all.
TEST(Weryfikacja3, RealLibraryListsEveryErrorWhenAsked) {
    for (const bool collect : {false, true}) {
        SCOPED_TRACE(collect);
        FormState fields;
        fields.xsd_2 = false;
        fields.xsd_3 = true;
        fields.cbh_GetFromXML = false;
        fields.chb_noDek = true;
        fields.JvFilenameEdit_XML = kData + "/errors-everywhere.xml";
        fields.fn_ShematXSD = kData + "/order.xsd";
        test::RecordingView view(fields);
        ValidationRequest request(fields, view, DefaultMethods());
        request.Control.SetCollectErrors(collect);

        EXPECT_EQ(request.RunSelectedMethod(), std::optional<bool>(false));

        EXPECT_EQ(request.Control.Errors().Total(), collect ? 4u : 0u);
        EXPECT_EQ(request.Control.Percent(), 100);
        ASSERT_EQ(view.MessageLines().size(), 1u);
        EXPECT_NE(view.MessageLines()[0].find("\\rLine: 4, LinePos: 69\\r"), std::string::npos)
            << view.MessageLines()[0];
    }
}

// The whole method with the real library, as the window runs it.
TEST(Weryfikacja3, RealLibraryGivesTheVerdictAndTheFirstErrorPlace) {
    struct {
        std::string xml;
        std::optional<bool> result;
        std::string messageStart;
    } const cases[] = {
        {kXml, true, "plain: Budowa pliku " + kXml + " zgodna ze schemą XSD" + kBusy},
        {kData + "/deklaracja-kwota-z-przecinkiem.xml", false,
         "box[Błąd budowy - ErrorCode: 1]{0}: " + kReportHead + "Message: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        FormState fields;
        fields.xsd_2 = false;
        fields.xsd_3 = true;
        fields.cbh_GetFromXML = false;
        fields.JvFilenameEdit_XML = c.xml;
        fields.fn_ShematXSD = kXsd;
        test::RecordingView view(fields);
        ValidationRequest request(fields, view, DefaultMethods());

        EXPECT_EQ(request.RunSelectedMethod(), c.result);

        const auto lines = view.MessageLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(c.messageStart, 0), 0u) << lines[0];
        if (c.result == false) {
            EXPECT_EQ(lines[0].find(kReportHead + "Message: \\r"), std::string::npos) << "no reason given";
            EXPECT_NE(lines[0].find("\\rLine: 4, LinePos: 25\\r"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("\\rSourceUri: " + zv::test::FileAddressOf(c.xml) + kBusy), std::string::npos) << lines[0];
        }
    }
}

}  // namespace
}  // namespace zv
