// --report: the same output and status as without it, and a PDF whose text
// names the file by its digest, the schemas with theirs, the verdict and the
// errors grouped.

#include <cstdio>
#include <cstdlib>

#include "CliRunner.h"
#include "PdfText.h"

namespace zv::test {
namespace {

const std::string Folder = std::string(ZV_TEST_DATA) + "/batch";

TEST(CliReport, ThePdfHoldsTheFileItsSchemaTheVerdictAndTheGroupedErrors) {
    if (!CanReadPdf()) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    const std::string file = Folder + "/b-invalid.XML";
    const std::string pdf = ::testing::TempDir() + "zv-report-" + std::to_string(getpid()) + ".pdf";
    const CliOutcome plain = RunCliWith({file});
    const CliOutcome reported = RunCliWith({"--report", pdf, file});
    EXPECT_EQ(reported.out, plain.out);
    EXPECT_EQ(reported.status, 1);
    EXPECT_EQ(reported.err, "");

    const std::string text = PdfText(pdf);
    std::remove(pdf.c_str());
    const std::string fileDigest = CommandOutput("sha256sum '" + file + "' | cut -c1-64 | tr -d '\\n'");
    const std::string schemaDigest = CommandOutput("sha256sum '" + Folder + "/deklaracja.xsd' | cut -c1-64 | tr -d '\\n'");
    for (const std::string& expected :
         {std::string("Raport walidacji pliku XML"), "Nazwa " + file, std::string("Rozmiar 612 B"), "SHA-256 " + fileDigest,
          std::string("Przestrzeń nazw http://zvsondrex.example/wzor/deklaracja/1/"),
          "Dokument schematu " + Folder + "/deklaracja.xsd", std::string("źródło plik lokalny"), "SHA-256 " + schemaDigest,
          std::string("Metoda IXMLDOM"), std::string("Wersja programu 0.7"), std::string("Werdykt Plik niepoprawny"),
          std::string("Liczba błędów 2"),
          // The group's reason without the value, its count and first place.
          std::string("P_10: wartość nie pasuje do typu"), std::string("część dziesiętną oddziela się kropką, nie "
                                                                       "przecinkiem - 1 błąd (pierwszy: linia 15, kolumna 25)")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
}

// "Nie wykonano." only when no check beyond the schema was made: off, or
// never fed by a reading of the whole file because no verdict was reached.
TEST(CliReport, TheChecksBeyondTheSchemaAreTheRunsOwn) {
    if (!CanReadPdf()) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    const std::string rules = std::string(ZV_TEST_DATA) + "/rules/";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string expected;
    } cases[] = {
        {{rules + "jpk-ctrl-invalid.xml"}, 1, "Sprawdzenia poza schematem błąd jpk-ctrl, linia 47"},
        {{"--no-rules", rules + "jpk-ctrl-invalid.xml"}, 1, "Sprawdzenia poza schematem Nie wykonano. Błędy"},
        {{rules + "jpk-valid.xml"}, 0, "Sprawdzenia poza schematem Bez uwag. Błędy"},
        {{"--keep-fields", "--schema", Folder + "/no-such.xsd", Folder + "/a-valid.xml"}, 2,
         "Sprawdzenia poza schematem Nie wykonano. Błędy"},
    };
    const std::string pdf = ::testing::TempDir() + "zv-report-rules-" + std::to_string(getpid()) + ".pdf";
    for (const auto& run : cases) {
        SCOPED_TRACE(run.args.back());
        std::vector<std::string> args{"--report", pdf};
        args.insert(args.end(), run.args.begin(), run.args.end());
        EXPECT_EQ(RunCliWith(args).status, run.status);
        const std::string text = PdfText(pdf);
        std::remove(pdf.c_str());
        EXPECT_NE(text.find(run.expected), std::string::npos) << run.expected << "\nin:\n" << text;
    }
}

TEST(CliReport, AReportThatCannotBeWrittenIsSaidAndGivesNoVerdict) {
    const CliOutcome outcome = RunCliWith({"--report", Folder + "/no-such-folder/r.pdf", Folder + "/a-valid.xml"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("Nie można zapisać raportu do pliku"), std::string::npos);
}

}  // namespace
}  // namespace zv::test
