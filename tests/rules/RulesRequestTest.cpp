/*
 * Runs whole validation requests with a recording view in place of the window, and looks at the
 * messages they show. Each run fills the form fields for one of three methods, starts the request
 * and collects its result, its messages and its rule error flag. Most tests repeat the run for
 * every method and compare the later ones with the first, so the methods cannot drift apart in
 * what they tell the user.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DefaultMethods.h"
#include "RecordingView.h"
#include "ValidationRequest.h"

// The findings beyond the schema show after the method's verdict, in one box,
// the same whichever method read the file.
namespace zv {
namespace {

const std::string Data = std::string(ZV_TEST_DATA) + "/rules/";

// One row sets exactly one of the three flags, the one that selects the method.
struct Method {
    const char* name;
    bool xsd_1, xsd_2, xsd_3;
};
const Method Methods[] = {{"MSXML6", true, false, false}, {"IXMLDOM", false, true, false}, {"Validate.dll", false, false, true}};

// The verdict on the schema and the rule error are kept apart: a file can be valid and still have
// rule errors.
struct Outcome {
    std::vector<test::ViewCall> messages;
    bool ruleError = false;
    std::optional<bool> result;
};

// The messages and the flag are read after the method has run and copied out, since the view and
// the request end with this call.
Outcome RunOn(const Method& method, const std::string& file, bool rulesOn = true) {
    FormState fields;
    fields.JvFilenameEdit_XML = file;
    fields.xsd_1 = method.xsd_1;
    fields.xsd_2 = method.xsd_2;
    fields.xsd_3 = method.xsd_3;
    fields.chb_Kontrola = rulesOn;
    test::RecordingView view(fields);
    ValidationRequest request(fields, view, DefaultMethods());
    Outcome run;
    run.result = request.RunSelectedMethod();
    run.messages = view.Messages();
    run.ruleError = request.RuleErrorFound;
    return run;
}

TEST(RulesInTheRequest, OneBoxAfterTheVerdictTheSameForEveryMethod) {
    // Empty until the first method has run; its box then becomes the pattern for the other two.
    std::string firstText, firstDetails;
    for (const Method& method : Methods) {
        SCOPED_TRACE(method.name);
        const Outcome run = RunOn(method, Data + "jpk-ctrl.xml");
        // Rule errors do not turn a valid file into an invalid one.
        EXPECT_EQ(run.result, std::optional<bool>(true));
        ASSERT_EQ(run.messages.size(), 2u);
        EXPECT_NE(run.messages[0].caption, "Kontrola poza schematem");  // the verdict, as without the check
        const test::ViewCall& box = run.messages[1];
        EXPECT_EQ(box.kind, "box");
        EXPECT_EQ(box.caption, "Kontrola poza schematem");
        EXPECT_EQ(box.flags, MB_ICONERROR);
        // A search from the end limited to position 0 can match only at the start, so this checks
        // how the text begins without fixing the rest.
        EXPECT_EQ(box.text.rfind("Poza schematem: 2 błędy.\rbłąd [jpk-ctrl] /tns:JPK/tns:SprzedazCtrl/tns:PodatekNalezny, linia 47: ", 0), 0u)
            << test::Escaped(box.text);
        // The second finding is looked for in the details.
        EXPECT_NE(box.details.find("linia 60: Liczba kontrolna LiczbaWierszyZakupow = 2"), std::string::npos)
            << test::Escaped(box.details);
        EXPECT_TRUE(run.ruleError);
        if (firstText.empty()) {
            firstText = box.text;
            firstDetails = box.details;
        }
        EXPECT_EQ(box.text, firstText);
        EXPECT_EQ(box.details, firstDetails);
    }
}

// A file that breaks its schema gets the same findings from every method, also
// in an encoding the libxml2 pass validates on the parser's own thread, where
// the first validity error used to end the reading.
TEST(RulesInTheRequest, AnInvalidFileInAnotherEncodingGetsTheSameFindingsFromEveryMethod) {
    std::string firstText;
    for (const Method& method : Methods) {
        SCOPED_TRACE(method.name);
        const Outcome run = RunOn(method, Data + "jpk-encoding-invalid.xml");
        EXPECT_EQ(run.result, std::optional<bool>(false));
        // The rules report even though the schema check failed: the verdict first, then the box.
        ASSERT_EQ(run.messages.size(), 2u);
        EXPECT_EQ(run.messages[1].caption, "Kontrola poza schematem");
        EXPECT_NE(run.messages[1].text.find("[jpk-encoding]"), std::string::npos) << test::Escaped(run.messages[1].text);
        if (firstText.empty()) firstText = run.messages[1].text;
        EXPECT_EQ(run.messages[1].text, firstText);
    }
}

TEST(RulesInTheRequest, NothingMoreWhenOffOrWhenNothingIsFound) {
    for (const Method& method : Methods) {
        SCOPED_TRACE(method.name);
        const Outcome off = RunOn(method, Data + "jpk-ctrl.xml", false);
        // The single message left is the verdict. This file has rule errors, so it is the switch
        // alone that silences them; the valid file below stays at one message with the switch on.
        EXPECT_EQ(off.messages.size(), 1u);
        EXPECT_FALSE(off.ruleError);
        const Outcome clean = RunOn(method, Data + "jpk-valid.xml");
        EXPECT_EQ(clean.messages.size(), 1u);
        EXPECT_FALSE(clean.ruleError);
    }
}

TEST(RulesInTheRequest, WarningsAloneShowWithoutTheErrorIcon) {
    const Outcome run = RunOn(Methods[1], Data + "jpk-lp.xml");
    ASSERT_EQ(run.messages.size(), 2u);
    // Only an error brings the error icon and sets the flag; a warning still brings the box.
    EXPECT_EQ(run.messages[1].flags, MB_NOICON);
    EXPECT_EQ(run.messages[1].text.rfind("Poza schematem: 1 ostrzeżenie.\r", 0), 0u);
    EXPECT_FALSE(run.ruleError);
}

}  // namespace
}  // namespace zv
