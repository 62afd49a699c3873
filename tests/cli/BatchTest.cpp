// Several files at once: each file's output as it would be alone, a summary
// line after it, files in the order named, and the worst exit status.

#include <cstdlib>

#include "CliRunner.h"

namespace zv::test {
namespace {

const std::string Folder = std::string(ZV_TEST_DATA) + "/batch";
const std::string Valid = Folder + "/a-valid.xml";
// The upper-case extension checks that a folder search takes .XML as well as .xml.
const std::string Invalid = Folder + "/b-invalid.XML";
const std::string Nested = Folder + "/sub/nested.xml";
const std::string Missing = Folder + "/missing.xml";

// Gives the plain summary without its line end, for the samples whose form can be read. A file
// that cannot be read has no form and needs the other text built below.
std::string Summary(const std::string& file, const std::string& verdict, int errors) {
    return "[summary] " + file + ": " + verdict + "; form: http://zvsondrex.example/wzor/deklaracja/1/; errors: " +
           std::to_string(errors) + "; other findings: 0";
}

TEST(CliBatch, AFolderGivesItsXmlFilesInNameOrderAndTheWorstStatus) {
    const CliOutcome flat = RunCliWith({"--quiet", Folder});
    // The folder holds one valid file (0) and one invalid file (1), and the worse of the two is 1.
    EXPECT_EQ(flat.status, 1);
    // The nested file is absent here, since a folder is searched no deeper without --recursive.
    EXPECT_EQ(flat.out, Summary(Valid, "valid", 0) + "\n" + Summary(Invalid, "not valid", 2) + "\n");

    // Three jobs for three files let them finish in any order, yet the output must still follow
    // the names.
    const CliOutcome deep = RunCliWith({"--quiet", "--recursive", "--jobs", "3", Folder});
    EXPECT_EQ(deep.out, Summary(Valid, "valid", 0) + "\n" + Summary(Invalid, "not valid", 2) + "\n" +
                            Summary(Nested, "valid", 0) + "\n");

    const CliOutcome withMissing = RunCliWith({"--quiet", Valid, Missing});
    // No verdict (2) outranks the valid file's 0.
    EXPECT_EQ(withMissing.status, 2);
    EXPECT_EQ(LinesStartingWith(withMissing.out, "[summary] " + Missing + ": no verdict;").size(), 1u);
}

TEST(CliBatch, EachFilePrintsWhatItPrintsAloneThenItsSummary) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--all-errors"}, {"--json", "--all-errors"}, {"--method", "Validate.dll"}}) {
        std::vector<std::string> args = options;
        // The files are named out of alphabetical order, so a run that sorted them as it does a
        // folder's content would fail here.
        args.insert(args.end(), {"--jobs", "2", Invalid, Valid, Missing});
        const CliOutcome batch = RunCliWith(args);
        std::string expected;
        for (const std::string& file : {Invalid, Valid, Missing}) {
            std::vector<std::string> alone = options;
            alone.push_back(file);
            // A run on a single file prints no summary, so the batch must equal that run's output
            // plus the summary line added below.
            expected += RunCliWith(alone).out;
            const bool json = !options.empty() && options[0] == "--json";
            const std::string verdict = file == Valid ? "valid" : file == Invalid ? "not valid" : "no verdict";
            // The count does not depend on the options: the invalid file has 2 errors with or
            // without --all-errors, and with Validate.dll too.
            const int errors = file == Invalid ? 2 : 0;
            // The unreadable file has no form, which JSON shows as an empty string and the plain
            // line as a dash.
            if (json)
                expected += "{\"summary\":{\"file\":\"" + file + "\",\"form\":\"" +
                            (file == Missing ? "" : "http://zvsondrex.example/wzor/deklaracja/1/") + "\",\"verdict\":\"" +
                            verdict + "\",\"status\":" + (file == Valid ? "0" : file == Invalid ? "1" : "2") +
                            ",\"errors\":" + std::to_string(errors) + ",\"findings\":0}}\n";
            else
                expected += file == Missing ? "[summary] " + file + ": no verdict; form: -; errors: 0; other findings: 0\n"
                                            : Summary(file, verdict, errors) + "\n";
        }
        EXPECT_EQ(batch.out, expected) << ::testing::PrintToString(options);
        EXPECT_EQ(batch.status, 2);
    }
}

// A file the checks beyond the schema refuse prints its findings as alone and
// ranks between a valid file and one that breaks its schema.
TEST(CliBatch, AFileRefusedBeyondTheSchemaShowsItsFindingsAndRanksBelowAnInvalidOne) {
    const std::string refused = std::string(ZV_TEST_DATA) + "/rules/jpk-ctrl.xml";
    const CliOutcome withValid = RunCliWith({"--json", Valid, refused});
    // Statuses 0 and 3 give 3.
    EXPECT_EQ(withValid.status, 3) << withValid.out << withValid.err;
    EXPECT_FALSE(LinesStartingWith(withValid.out, "{\"rule\":{\"id\":\"jpk-ctrl\"").empty()) << withValid.out;
    const std::vector<std::string> summaries = LinesStartingWith(withValid.out, "{\"summary\":");
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_NE(summaries[1].find("\"status\":3"), std::string::npos) << summaries[1];
    // A count other than zero does not begin with the digit 0, so this text can match only a
    // summary without findings.
    EXPECT_EQ(summaries[1].find("\"findings\":0"), std::string::npos) << summaries[1];
    // Here 1 wins over 3: the ranking of the statuses is not their numeric order, so taking the
    // largest number would be wrong.
    EXPECT_EQ(RunCliWith({"--quiet", refused, Invalid}).status, 1);
}

TEST(CliBatch, OptionsThatNeedOneFileAreRefused) {
    // A folder is refused with --prepare-only even as the one argument. The last case is about the
    // range: several files are allowed there, but zero jobs are not.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--report", "r.pdf", Valid, Invalid},
                                                 {"--prepare-only", Folder},
                                                 {"--jobs", "0", Valid, Invalid}}) {
        const CliOutcome outcome = RunCliWith(args);
        EXPECT_EQ(outcome.status, 2);
        // No file's result may be printed ahead of the refusal; the usage goes to stderr.
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("użycie:"), std::string::npos);
    }
}

}  // namespace
}  // namespace zv::test
