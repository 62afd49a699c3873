/*
 * Runs the command-line program on sample documents and judges it by exit status and printed
 * lines. Status 3 means the document fits its schema but a finding has severity error; without
 * such a finding the status is 0. Every test goes through RunCliWith and picks out lines by how
 * they start, so those openings are part of what is pinned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliRunner.h"

// The command line's share of the checks beyond the schema: one line per
// finding after the method's messages, --no-rules, and exit status 3.
namespace zv {
namespace {

using test::LinesStartingWith;
using test::RunCliWith;

const std::string Data = std::string(ZV_TEST_DATA) + "/rules/";

TEST(CliRules, FindingsFollowTheMessagesAndAreTheSameForEveryMethod) {
    std::vector<std::string> first;
    for (const char* method : {"IXMLDOM", "MSXML6", "Validate.dll"}) {
        SCOPED_TRACE(method);
        const test::CliOutcome run = RunCliWith({"--method", method, "--json", Data + "jpk-ctrl.xml"});
        EXPECT_EQ(run.status, 3) << run.out << run.err;
        const std::vector<std::string> rules = LinesStartingWith(run.out, "{\"rule\":");
        // ASSERT, not EXPECT, because rules[0] is read next. Only the first finding's text is
        // spelled out; the second is held fixed by the comparison across methods at the end of the
        // loop.
        ASSERT_EQ(rules.size(), 2u) << run.out;
        EXPECT_EQ(rules[0],
                  "{\"rule\":{\"id\":\"jpk-ctrl\",\"severity\":\"error\",\"path\":\"/tns:JPK/tns:SprzedazCtrl/tns:PodatekNalezny\","
                  "\"line\":47,\"column\":24,\"message\":\"Suma kontrolna PodatekNalezny = 226,82 zł, a suma z wierszy "
                  "(K_16 + K_18 + ... - K_39) = 226,81 zł: różnica 0,01 zł.\"}}");
        // After the method's messages, before the fields.
        const std::size_t lastMessage = run.out.rfind("{\"message\":");
        // The last message is compared with the first finding, so no message may stand between or
        // after findings. With no message at all, rfind gives npos, the largest value, and the
        // check fails.
        const std::size_t firstRule = run.out.find("{\"rule\":");
        const std::size_t fields = run.out.find("{\"fields\":");
        EXPECT_LT(lastMessage, firstRule);
        EXPECT_LT(firstRule, fields);
        // The IXMLDOM pass fills the reference, so the comparison only says something for the two
        // methods after it.
        if (first.empty()) first = rules;
        EXPECT_EQ(rules, first);
    }
}

TEST(CliRules, StatusThreeOnlyForErrorsOfAValidFileAndNoneWithTheCheckOff) {
    // The same file gives 3 in the test above, so the 0 here comes from --no-rules alone.
    EXPECT_EQ(RunCliWith({"--no-rules", "--json", Data + "jpk-ctrl.xml"}).status, 0);
    EXPECT_TRUE(LinesStartingWith(RunCliWith({"--no-rules", "--json", Data + "jpk-ctrl.xml"}).out, "{\"rule\":").empty());
    // Warnings alone leave the verdict's status.
    const test::CliOutcome warned = RunCliWith({Data + "jpk-lp.xml"});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(LinesStartingWith(warned.out, "[rule warning jpk-lp] line 27, column 21, /tns:JPK/tns:SprzedazWiersz[2]/tns:LpSprzedazy: ")
                  .size(),
              1u)
        << warned.out;
    EXPECT_EQ(RunCliWith({Data + "jpk-valid.xml"}).status, 0);
    const test::CliOutcome help = RunCliWith({"--help"});
    EXPECT_NE(help.out.find("--no-rules"), std::string::npos);
    EXPECT_NE(help.out.find("3 plik jest zgodny ze schematem"), std::string::npos);
}

TEST(CliRules, KsefInvoicesAreKnownDocumentsWithTheDefaultSettings) {
    const test::CliOutcome run = RunCliWith({Data + "ksef-bom.xml"});
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_EQ(run.out.find("Nie odnaleziono bloku"), std::string::npos) << run.out;
    EXPECT_EQ(LinesStartingWith(run.out, "[rule error ksef-bom] line 1, column 1: ").size(), 1u) << run.out;
    // What truly is no declaration or invoice still gets the old texts.
    const test::CliOutcome other = RunCliWith({Data + "faktura-other-namespace.xml"});
    EXPECT_NE(other.out.find("Nie odnaleziono bloku właściwego dla dokumentów klasy deklaracji XML."), std::string::npos);
}

}  // namespace
}  // namespace zv
