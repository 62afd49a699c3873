/*
 * Loads small XML files through the document reader with the rules listening, and compares what
 * they report. A helper turns the findings of one file into short lines of rule, severity and line
 * number, which the tests compare as whole lists, so a missing, extra or reordered finding fails.
 * The day of the check is passed in, which keeps the date rule independent of the clock. Tests
 * that need texts or paths take a copy of the findings as well, and two tests write their own
 * input to the temporary folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rules/DocumentRules.h"
#include "runcontrol/RunControl.h"
#include "xmldocument/XmlDocument.h"

// Each rule against a small file that breaks it, read as the preparation
// reads a file: what fires, how badly, where.
namespace zv::rules {
namespace {

const std::string Data = std::string(ZV_TEST_DATA) + "/rules/";

// "rule error|warning line" for each finding.
std::vector<std::string> FindingsOf(const std::string& path, const std::string& today = "2026-03-02",
                                    std::vector<Finding>* kept = nullptr) {
    // LoadFromFile is given neither the rules nor the control, so the scope has to be open and the
    // rules offered before the load; otherwise the document would be read with nobody listening.
    // The rules are declared first and so outlive the control that refers to them.
    DocumentRules rules(today);
    RunControl control;
    RunControl::Scope scope(&control);
    control.OfferDocumentEvents(&rules);
    xml::Document document;
    document.LoadFromFile(path);
    // A reading that broke off early could also leave an empty list, which would pass for a file
    // without findings.
    EXPECT_TRUE(rules.ReadWhole()) << path;
    std::vector<std::string> lines;
    for (const Finding& f : rules.Findings())
        lines.push_back(f.rule + (f.error ? " error " : " warning ") + std::to_string(f.line));
    // The rules object ends with this call, so the caller gets a copy; whatever the vector held
    // before is replaced.
    if (kept != nullptr) *kept = rules.Findings();
    return lines;
}

using Lines = std::vector<std::string>;

// The same rule can differ in severity by document: a wrong NIP is an error in the KSeF invoice
// and a warning in the JPK file. The two valid files, and the one with a right KSeF number, must
// give an empty list.
TEST(DocumentRules, EachRuleFiresOnItsOwnFixtureAndOnNothingElse) {
    const struct {
        const char* file;
        Lines expected;
    } cases[] = {
        {"ksef-valid.xml", {}},
        {"ksef-bom.xml", {"ksef-bom error 1"}},
        {"ksef-encoding.xml", {"ksef-encoding error 1"}},
        {"ksef-pi.xml", {"ksef-pi error 2"}},
        {"ksef-char.xml", {"ksef-char error 52"}},
        {"ksef-date.xml", {"ksef-date error 28"}},
        {"nip-ksef.xml", {"nip error 20", "nip error 28"}},
        {"nr-ksef.xml", {"nr-ksef error 56"}},
        {"nr-ksef-right.xml", {}},
        {"regon.xml", {"regon warning 59"}},
        {"jpk-valid.xml", {}},
        {"jpk-ctrl.xml", {"jpk-ctrl error 47", "jpk-ctrl error 60"}},
        {"jpk-encoding.xml", {"jpk-encoding error 1"}},
        {"jpk-lp.xml", {"jpk-lp warning 27"}},
        {"nip-jpk.xml", {"nip warning 13", "nip warning 18"}},
        {"pesel.xml", {"pesel warning 5"}},
        {"token-space.xml", {"token-space warning 19", "token-space warning 30"}},
    };
    for (const auto& c : cases) EXPECT_EQ(FindingsOf(Data + c.file), c.expected) << c.file;
}

TEST(DocumentRules, MessagesNameTheElementAndTheValues) {
    std::vector<Finding> findings;
    FindingsOf(Data + "jpk-ctrl.xml", "2026-03-02", &findings);
    // The size is asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(findings.size(), 2u);
    // The path carries the prefixes as the document writes them; the invoice further down has
    // none, and its path shows none.
    EXPECT_EQ(findings[0].path, "/tns:JPK/tns:SprzedazCtrl/tns:PodatekNalezny");
    // The message gives both sums and their difference: 226,82 - 226,81 = 0,01.
    EXPECT_EQ(findings[0].message,
              "Suma kontrolna PodatekNalezny = 226,82 zł, a suma z wierszy (K_16 + K_18 + ... - K_39) = 226,81 zł: "
              "różnica 0,01 zł.");
    // Row counts are compared as whole numbers, 2 - 1 = 1, and written without decimals or
    // currency.
    EXPECT_EQ(findings[1].message, "Liczba kontrolna LiczbaWierszyZakupow = 2, a wierszy ZakupWiersz jest 1: różnica 1.");

    FindingsOf(Data + "token-space.xml", "2026-03-02", &findings);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].message,
              "Wartość elementu tns:NazwaKontrahenta ma spacje na początku lub końcu, podwójne spacje, tabulatory lub "
              "podziały wierszy; schemat sprawdza ją po ściśnięciu: \"Kontrahent 1\".");
    // The length is measured before the whitespace is collapsed: the short address left afterwards
    // would fit, but the 271 characters in the file exceed 256.
    EXPECT_NE(findings[1].message.find("\"ul. Długa 2\". Przed ściśnięciem ma 271 znaków, więcej niż dopuszczalne 256"),
              std::string::npos)
        << findings[1].message;

    FindingsOf(Data + "ksef-char.xml", "2026-03-02", &findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].path, "/Faktura/Fa/FaWiersz/P_7");
    EXPECT_NE(findings[0].message.find("U+0080"), std::string::npos) << findings[0].message;
}

// A date later than the day of the check is the finding. The first file fires on 2026-03-02 and is
// quiet on 2049-12-31; the valid one is quiet on 2026-03-02 and fires on 2026-02-26, so the same
// file can pass or fail by the day alone.
TEST(DocumentRules, TheIssueDateCountsAgainstTheDayOfTheCheck) {
    EXPECT_EQ(FindingsOf(Data + "ksef-date.xml", "2049-12-31"), Lines{});
    EXPECT_EQ(FindingsOf(Data + "ksef-valid.xml", "2026-02-26"), Lines{"ksef-date error 28"});
}

// The size limit: a megabyte, three with an attachment.
TEST(DocumentRules, KsefSizeLimitDependsOnAttachments) {
    std::ifstream in(Data + "ksef-valid.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string invoice = text.str();
    // The padding is 1100000 + 8 = 1100008 bytes, over the lower limit and well under the higher
    // one. It goes after the root element, where XML still allows a comment, so the invoice itself
    // does not change.
    const std::string padding = "<!--" + std::string(1100000, 'x') + "-->\n";
    const std::string big = ::testing::TempDir() + "zv-rules-big-invoice.xml";
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before it is read.
    std::ofstream(big, std::ios::binary) << invoice << padding;
    EXPECT_EQ(FindingsOf(big), Lines{"ksef-size error 1"});

    std::string withAttachment = invoice;
    // The 10 is the length of the closing tag, which is put back after the new element. Were the
    // tag absent, replace would throw instead of leaving the invoice without an attachment.
    withAttachment.replace(withAttachment.find("</Faktura>"), 10, "<Zalacznik/></Faktura>");
    std::ofstream(big, std::ios::binary) << withAttachment << padding;
    EXPECT_EQ(FindingsOf(big), Lines{});
    std::remove(big.c_str());
}

TEST(DocumentRules, CounterpartyNumbersAreNipsOnlyWithoutAForeignCountry) {
    const std::string file = ::testing::TempDir() + "zv-rules-v7.xml";
    std::ofstream(file) << "<JPK xmlns=\"http://crd.gov.pl/wzor/2025/12/19/14090/\">"
                           "<Ewidencja><SprzedazWiersz><LpSprzedazy>1</LpSprzedazy>"
                           "<KodKrajuNadaniaTIN>DE</KodKrajuNadaniaTIN><NrKontrahenta>1234567890</NrKontrahenta>"
                           "</SprzedazWiersz><SprzedazWiersz><LpSprzedazy>2</LpSprzedazy>"
                           "<KodKrajuNadaniaTIN>PL</KodKrajuNadaniaTIN><NrKontrahenta>1234567890</NrKontrahenta>"
                           "<TypDokumentu>FP</TypDokumentu><K_19>10</K_19><K_20>2.30</K_20>"
                           "</SprzedazWiersz><SprzedazWiersz><LpSprzedazy>3</LpSprzedazy>"
                           "<NrKontrahenta>1234567890</NrKontrahenta><K_20>1.00</K_20><K_360>0.50</K_360>"
                           "</SprzedazWiersz>"
                           "<SprzedazCtrl><LiczbaWierszySprzedazy>3</LiczbaWierszySprzedazy>"
                           "<PodatekNalezny>0.50</PodatekNalezny></SprzedazCtrl></Ewidencja></JPK>";
    // The FP row is left out of the tax total, and K_360 subtracted.
    EXPECT_EQ(FindingsOf(file), (Lines{"nip warning 1", "nip warning 1"}));
    std::remove(file.c_str());
}

}  // namespace
}  // namespace zv::rules
