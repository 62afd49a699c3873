/*
 * Checks how a ValidationRequest picks one of three validation methods from the form's checkboxes,
 * runs it, and leaves the form ready for the next run. Each test fills a FormState, puts lambdas
 * in a MethodTable in place of the real methods, and reads back what a RecordingView saw. The
 * lambdas act on the request they are handed, changing the button, cancelling or leaving schema
 * notes. The outcome is an optional bool: the method's own verdict, or nullopt when an error or a
 * stop cut the run short.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingView.h"
#include "ValidationRequest.h"

namespace zv {
namespace {

struct Selection {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores, which is why the last case is spelled twoAndThree.
    const char* name;
    bool xsd_1, xsd_2, xsd_3;
    const char* expectedRun;  // "" when nothing runs
};

class DispatchTest : public ::testing::TestWithParam<Selection> {};

TEST_P(DispatchTest, RunsOnlyTheFirstCheckedMethodInOrderOneTwoThree) {
    const Selection& s = GetParam();
    FormState fields;
    fields.xsd_1 = s.xsd_1;
    fields.xsd_2 = s.xsd_2;
    fields.xsd_3 = s.xsd_3;
    test::RecordingView view(fields);
    std::string ran;
    // Each lambda appends its digit, so a second method running after the first shows up too: with
    // all three checked, "12" or "123" would fail against "1".
    MethodTable methods{[&](ValidationRequest&) { ran += "1"; return true; },
                        [&](ValidationRequest&) { ran += "2"; return true; },
                        [&](ValidationRequest&) { ran += "3"; return true; }};
    ValidationRequest request(fields, view, methods);

    request.b_WalidatujClick();

    EXPECT_EQ(ran, s.expectedRun);
    EXPECT_EQ(fields.b_Walidatuj_Caption, "Walidatuj");
    EXPECT_TRUE(fields.b_Walidatuj_Enabled);
    // Holds for the "none" case as well: a click with nothing checked passes without a message.
    EXPECT_TRUE(view.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Selections, DispatchTest,
                         ::testing::Values(Selection{"none", false, false, false, ""},
                                           Selection{"msxml6", true, false, false, "1"},
                                           Selection{"ixmldom", false, true, false, "2"},
                                           Selection{"dll", false, false, true, "3"},
                                           Selection{"all", true, true, true, "1"},
                                           Selection{"twoAndThree", false, true, true, "2"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Dispatch, ErrorEscapingAMethodGoesToTheDefaultDisplayAndTheButtonIsRestored) {
    FormState fields;
    test::RecordingView view(fields);
    MethodTable methods;
    // The return type is spelled out because the body only throws; without a return statement it
    // would be deduced as void.
    methods.Weryfikacja2 = [](ValidationRequest& request) -> bool {
        request.SetButtonCaption("Wczytywanie pliku XML ...");
        request.SetButtonEnabled(false);
        throw std::runtime_error("Serwer nie odpowiada");
    };
    ValidationRequest request(fields, view, methods);

    EXPECT_EQ(request.RunSelectedMethod(), std::nullopt);

    // The part after @ is the button as it stood when the message came. The method's caption and
    // the disabled state are expected here, so the error has to be shown before the button is
    // restored.
    EXPECT_EQ(view.MessageLines(),
              std::vector<std::string>{"error: Serwer nie odpowiada. @Wczytywanie pliku XML ... (disabled)"});
    EXPECT_EQ(fields.b_Walidatuj_Caption, "Walidatuj");
    EXPECT_TRUE(fields.b_Walidatuj_Enabled);
}

TEST(Dispatch, AStoppedRunRestoresCursorAndButtonAndSaysSoOnce) {
    FormState fields;
    test::RecordingView view(fields);
    MethodTable methods;
    methods.Weryfikacja2 = [](ValidationRequest& request) -> bool {
        request.SetButtonCaption("Weryfikacja f(IXML) XML ...");
        request.SetButtonEnabled(false);
        request.View.SetCursor(CR_HOURGLASS);
        EXPECT_EQ(RunControl::Current(), &request.Control);
        request.Control.Cancel();
        // Throws, since Cancel was called just before, so the return below is not reached and the
        // run yields nullopt instead of true.
        request.Control.ThrowIfCancelled();
        return true;
    };
    ValidationRequest request(fields, view, methods);

    EXPECT_EQ(request.RunSelectedMethod(), std::nullopt);

    // Unlike an error, a stop is reported after the button is restored: the caption is already
    // Walidatuj and there is no "(disabled)".
    EXPECT_EQ(view.MessageLines(), std::vector<std::string>{"plain: Weryfikacja przerwana. @Walidatuj"});
    EXPECT_EQ(view.Cursors(), (std::vector<int>{CR_HOURGLASS, CR_DEFAULT}));
    EXPECT_EQ(fields.b_Walidatuj_Caption, "Walidatuj");
    EXPECT_TRUE(fields.b_Walidatuj_Enabled);
    EXPECT_EQ(RunControl::Current(), nullptr);

    // The next request starts afresh.
    methods.Weryfikacja2 = [](ValidationRequest& next) { return !next.Control.Cancelled(); };
    ValidationRequest again(fields, view, methods);
    // Cancelled before the run begins. The method returns true only if the flag is down by then,
    // so RunSelectedMethod has to clear it at the start.
    again.Control.Cancel();
    EXPECT_EQ(again.RunSelectedMethod(), std::optional<bool>(true));
}

// What the schema store passed over (a cache others may write) reaches the
// window after the method's verdict, one line per schema document, told
// once however often it was read; a stopped run shows none, and the next
// request starts without them.
TEST(Dispatch, SchemaNotesFollowTheVerdictInABoxOfTheirOwn) {
    FormState fields;
    test::RecordingView view(fields);
    MethodTable methods;
    const std::string note = "pamięć podręczna schematów '/c/zvsondrex' nie jest używana: w folderze mogą zapisywać inni";
    methods.Weryfikacja2 = [&](ValidationRequest& request) {
        // Three notes for two addresses: s.xsd comes twice with the same text and must give a
        // single line in the box.
        for (const char* address : {"http://a/s.xsd", "http://a/t.xsd", "http://a/s.xsd"})
            RunControl::Current()->SchemaNote(address, note);
        request.View.ShowMessage("Plik XML zgodny ze schemą xsd");
        return true;
    };
    ValidationRequest request(fields, view, methods);
    EXPECT_EQ(request.RunSelectedMethod(), std::optional<bool>(true));
    EXPECT_EQ(view.MessageLines(),
              (std::vector<std::string>{
                  "plain: Plik XML zgodny ze schemą xsd @Walidatuj",
                  "box[Źródła schematów]{0}: Schematy wczytano z pominięciem tego, czemu program nie ufa:\\r\\n"
                  "http://a/s.xsd: " + note + "\\r\\nhttp://a/t.xsd: " + note + " @Walidatuj"}));

    methods.Weryfikacja2 = [&](ValidationRequest& run) -> bool {
        RunControl::Current()->SchemaNote("http://a/s.xsd", note);
        run.Control.Cancel();
        run.Control.ThrowIfCancelled();
        return true;
    };
    // A view of its own, so the messages recorded by the first run don't count here.
    test::RecordingView stoppedView(fields);
    ValidationRequest stopped(fields, stoppedView, methods);
    EXPECT_EQ(stopped.RunSelectedMethod(), std::nullopt);
    EXPECT_EQ(stoppedView.MessageLines(), std::vector<std::string>{"plain: Weryfikacja przerwana. @Walidatuj"});

    methods.Weryfikacja2 = [](ValidationRequest&) { return true; };
    test::RecordingView nextView(fields);
    ValidationRequest next(fields, nextView, methods);
    // Added before the run, so it must be dropped when the run starts; otherwise the box would
    // appear after the method returns.
    next.Control.SchemaNote("http://a/s.xsd", note);  // left from an earlier run
    EXPECT_EQ(next.RunSelectedMethod(), std::optional<bool>(true));
    EXPECT_TRUE(nextView.MessageLines().empty());
}

TEST(Dispatch, MethodResultIsPassedBackToTheHeadlessCaller) {
    FormState fields;
    test::RecordingView view(fields);
    MethodTable methods;
    methods.Weryfikacja2 = [](ValidationRequest&) { return false; };
    ValidationRequest request(fields, view, methods);
    // False is a verdict and must stay distinct from nullopt, which means that no verdict was
    // reached.
    EXPECT_EQ(request.RunSelectedMethod(), std::optional<bool>(false));
}

TEST(RestoreIdle, SetsCaptionThenEnablesThenProcessesMessages) {
    FormState fields;
    fields.b_Walidatuj_Caption = "Weryfikacja by DLL ...";
    fields.b_Walidatuj_Enabled = false;
    test::RecordingView view(fields);
    ValidationRequest request(fields, view, {});

    request.RestoreIdle();

    const auto& calls = view.Calls();
    // An assertion that ends the test, because the lines below index three calls.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, "button");
    EXPECT_EQ(calls[0].buttonCaption, "Walidatuj");
    // The first call already carries the new caption while the button is still disabled, which
    // proves that the caption is set before enabling.
    EXPECT_FALSE(calls[0].buttonEnabled);
    EXPECT_EQ(calls[1].kind, "button");
    EXPECT_TRUE(calls[1].buttonEnabled);
    EXPECT_EQ(calls[2].kind, "process");
}

}  // namespace
}  // namespace zv
