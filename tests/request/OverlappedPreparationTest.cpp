#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

#include "DefaultMethods.h"
#include "HttpFixtureServer.h"
#include "RecordingView.h"
#include "ValidationRequest.h"
#include "XsdFixtures.h"

// IXMLDOM and MSXML6 check the rest of the file for well-formedness while
// they validate it. A file that turns out malformed near its end, after the
// method has compiled its schema and validated most of the file, must still
// end the request exactly as the preparation's load failure would have.
namespace zv {
namespace {

namespace fs = std::filesystem;

struct Method {
    const char* name;
    bool xsd_1, xsd_2;
    const char* busyCaption;
    const char* validMessage;  // "%s", if there: the file name
};

const Method Methods[] = {
    {"IXMLDOM", false, true, "Weryfikacja f(IXML) XML ...", "plain: Budowa pliku %s zgodna ze schemą XSD @Walidatuj"},
    {"MSXML6", true, false, "Weryfikacja f(MsOle) XML ...", "plain: Plik XML zgodny ze schemą xsd @Walidatuj"},
};

// A declaration naming its schema, padded with comments well past the
// reader's first reads, and ending as `malformedEnd` says: with an end tag
// that does not match its start tag, two lines before the end.
std::string DocumentText(const std::string& root, const std::string& formCode, const std::string& schema,
                         bool malformedEnd) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " xmlns=\"" + test::kDeklaracjaNs +
                       "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" +
                       test::kDeklaracjaNs + " " + schema + "\">\n  <Naglowek><KodFormularza>" + formCode +
                       "</KodFormularza><Rok>2026</Rok></Naglowek>\n"
                       "  <Podmiot><NIP>5261040828</NIP><Nazwa>Spółka Żółć sp. z o.o.</Nazwa></Podmiot>\n";
    for (int i = 0; i < 100000; ++i) text += "  <!-- pozycja " + std::to_string(i) + " -->\n";
    text += "  <Pozycja Nr=\"1\">1200.50</Pozycja>\n";
    text += malformedEnd ? "  <Pozycja Nr=\"2\">99.99</Pozycj>\n" : "  <Pozycja Nr=\"2\">99.99</Pozycja>\n";
    return text + "</" + root + ">\n";
}

// What one request showed and left behind.
struct Outcome {
    std::optional<bool> result;
    std::vector<std::string> messages;  // with the button at each
    std::vector<int> cursors;           // the window's pointer at each message
    std::string nameSpace, schema;
    bool documentInvalid = false;
    bool methodBegan = false;  // the method's own caption was shown
    std::uint64_t errorsListed = 0;
    std::size_t errorsStreamed = 0;  // handed on as found (the command line prints them at once)
};

Outcome Collect(const test::RecordingView& view, const FormState& fields, const ValidationRequest& request,
                const std::string& busyCaption) {
    Outcome outcome;
    outcome.messages = view.MessageLines();
    for (const auto& message : view.Messages()) outcome.cursors.push_back(message.cursor);
    outcome.nameSpace = fields.ed_NameSpace;
    outcome.schema = fields.fn_ShematXSD;
    outcome.documentInvalid = request.DocumentInvalid;
    outcome.methodBegan = std::any_of(view.Calls().begin(), view.Calls().end(), [&](const test::ViewCall& call) {
        return call.kind == "button" && call.buttonCaption == busyCaption;
    });
    outcome.errorsListed = request.Control.Errors().Total();
    return outcome;
}

class OverlappedPreparation : public ::testing::TestWithParam<Method> {
protected:
    void SetUp() override {
        // A folder of this test process's own: ctest runs the tests of both
        // methods side by side, and another checkout's may run beside them.
        folder_ = fs::path(::testing::TempDir()) / ("zv-overlap-" + std::to_string(getpid())) / GetParam().name;
        fs::create_directories(folder_);
        fields_.xsd_1 = GetParam().xsd_1;
        fields_.xsd_2 = GetParam().xsd_2;
        fields_.xsd_3 = false;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_.parent_path(), ignored);
    }

    std::string Write(const std::string& name, const std::string& text) {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // The request through the method, listing every error it finds.
    Outcome RunMethod(const std::string& path, ValidationRequest** running = nullptr,
                      std::function<void()> meanwhile = {}, std::function<void(int)> onCursor = {}) {
        FormState fields = fields_;
        fields.JvFilenameEdit_XML = path;
        test::RecordingView view(fields);
        view.onProcessMessages = meanwhile;
        view.onSetCursor = onCursor;
        ValidationRequest request(fields, view, DefaultMethods());
        if (running != nullptr) *running = &request;
        request.Control.SetCollectErrors(true);
        std::size_t streamed = 0;
        request.Control.Errors().SetSink([&streamed](const FoundError&) { ++streamed; });
        Outcome outcome;
        const std::optional<bool> result = request.RunSelectedMethod();
        outcome = Collect(view, fields, request, GetParam().busyCaption);
        outcome.result = result;
        outcome.errorsStreamed = streamed;
        if (running != nullptr) *running = nullptr;
        return outcome;
    }

    // The same file through the preparation that reads it whole first;
    // when it fails, the method stops there with false.
    Outcome RunSequentialPreparation(const std::string& path) {
        FormState fields = fields_;
        fields.JvFilenameEdit_XML = path;
        test::RecordingView view(fields);
        ValidationRequest request(fields, view, {});
        Outcome outcome;
        EXPECT_FALSE(request.PrepareDocument()) << "the reference must be a failed preparation";
        outcome = Collect(view, fields, request, GetParam().busyCaption);
        outcome.result = false;
        return outcome;
    }

    fs::path folder_;
    FormState fields_;
};

TEST_P(OverlappedPreparation, AFileMalformedNearItsEndEndsAsTheSequentialLoadFailure) {
    const std::string localSchema = test::LocalDeklaracjaSchema();
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/schemat.xsd";
    struct Case {
        const char* name;
        std::string root, formCode, schema;
        bool methodBegins;  // the preparation itself does not stop on the head
    };
    const Case cases[] = {
        {"valid but for the end", "Deklaracja", "PIT-11", localSchema, true},
        {"breaking the schema early", "Deklaracja", "PIT-99", localSchema, true},
        {"its schema unreachable", "Deklaracja", "PIT-11", unreachable, true},
        {"no declaration element", "Zeznanie", "PIT-11", localSchema, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("document.xml", DocumentText(c.root, c.formCode, c.schema, true));
        const Outcome expected = RunSequentialPreparation(path);
        ASSERT_EQ(expected.messages.size(), 1u);
        ASSERT_EQ(expected.messages.front().rfind("plain: Błąd wczytania pliku XML:\\r", 0), 0u)
            << expected.messages.front();

        const Outcome overlapped = RunMethod(path);
        EXPECT_EQ(overlapped.result, std::optional<bool>(false));
        EXPECT_EQ(overlapped.messages, expected.messages);
        EXPECT_EQ(overlapped.cursors, expected.cursors);
        EXPECT_EQ(overlapped.nameSpace, expected.nameSpace);
        EXPECT_EQ(overlapped.schema, expected.schema);
        EXPECT_TRUE(expected.documentInvalid);
        EXPECT_EQ(overlapped.documentInvalid, expected.documentInvalid);
        EXPECT_EQ(overlapped.errorsListed, 0u) << "nothing the method found is listed";
        EXPECT_EQ(overlapped.errorsStreamed, 0u) << "nor handed on as found";
        EXPECT_EQ(overlapped.methodBegan, c.methodBegins);
    }
}

TEST_P(OverlappedPreparation, AWellFormedFileGetsTheMethodsOwnOutcome) {
    const std::string localSchema = test::LocalDeklaracjaSchema();
    {
        SCOPED_TRACE("valid");
        const std::string path = Write("valid.xml", DocumentText("Deklaracja", "PIT-11", localSchema, false));
        const Outcome outcome = RunMethod(path);
        EXPECT_EQ(outcome.result, std::optional<bool>(true));
        std::string message = GetParam().validMessage;
        if (const auto at = message.find("%s"); at != std::string::npos) message.replace(at, 2, path);
        EXPECT_EQ(outcome.messages, std::vector<std::string>{message});
        EXPECT_EQ(outcome.nameSpace, test::kDeklaracjaNs);
        EXPECT_EQ(outcome.schema, localSchema);
    }
    {
        SCOPED_TRACE("no declaration element: the preparation's own two messages");
        const std::string path = Write("zeznanie.xml", DocumentText("Zeznanie", "PIT-11", localSchema, false));
        const Outcome expected = RunSequentialPreparation(path);
        ASSERT_EQ(expected.messages.size(), 2u);
        const Outcome overlapped = RunMethod(path);
        EXPECT_EQ(overlapped.result, std::optional<bool>(false));
        EXPECT_EQ(overlapped.messages, expected.messages);
        EXPECT_EQ(overlapped.nameSpace, expected.nameSpace);
        EXPECT_EQ(overlapped.schema, expected.schema);
        EXPECT_FALSE(overlapped.methodBegan);
    }
}

TEST_P(OverlappedPreparation, AStopWhileTheRestIsCheckedEndsTheRunOnce) {
    const std::string path =
        Write("valid.xml", DocumentText("Deklaracja", "PIT-11", test::LocalDeklaracjaSchema(), false));
    ValidationRequest* running = nullptr;
    const std::string busy = GetParam().busyCaption;
    bool stopped = false;
    const Outcome outcome = RunMethod(path, &running, [&] {
        // Once the method has its caption, the preparation has handed the
        // rest of the file to the check.
        if (!stopped && running != nullptr && running->Fields.b_Walidatuj_Caption == busy) {
            running->Control.Cancel();
            stopped = true;
        }
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(outcome.result, std::nullopt);
    EXPECT_EQ(outcome.messages, std::vector<std::string>{"plain: Weryfikacja przerwana. @Walidatuj"});
    EXPECT_EQ(outcome.cursors, std::vector<int>{CR_DEFAULT});
}

// The method reads the whole file with libxml2 itself; when that reading
// finds it well-formed, the preparation's check of the rest would find the
// same and is not made. With a document type declaration (whose subsets and
// entities readers may take differently) it is made all the same. Seen here
// by breaking the file's end once the method's reading is over: only a check
// made after that point can notice.
TEST_P(OverlappedPreparation, TheMethodsWholeReadingStandsInForTheCheck) {
    const std::string schema = test::LocalDeklaracjaSchema();
    for (const bool doctype : {false, true}) {
        SCOPED_TRACE(doctype ? "with a document type declaration" : "without one");
        std::string text = DocumentText("Deklaracja", "PIT-11", schema, false);
        if (doctype) text.insert(text.find('\n') + 1, "<!DOCTYPE Deklaracja>\n");
        const std::string path = Write("stand-in.xml", text);
        int cursor = CR_DEFAULT;
        const Outcome outcome = RunMethod(path, nullptr, {}, [&](int shape) {
            if (cursor == CR_HOURGLASS && shape == CR_DEFAULT) {
                // The method's reading has ended: spoil the last end tag.
                std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
                file.seekp(static_cast<std::streamoff>(text.size() - 3));
                file << "x";
            }
            cursor = shape;
        });
        ASSERT_EQ(outcome.messages.size(), 1u);
        if (doctype) {
            EXPECT_EQ(outcome.result, std::optional<bool>(false));
            EXPECT_EQ(outcome.messages[0].rfind("plain: Błąd wczytania pliku XML:\\r", 0), 0u) << outcome.messages[0];
        } else {
            EXPECT_EQ(outcome.result, std::optional<bool>(true)) << outcome.messages[0];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, OverlappedPreparation, ::testing::ValuesIn(Methods),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zv
