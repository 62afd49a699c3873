// --report: the same output and status as without it, and a PDF whose text
// names the file by its digest, the schemas with theirs, the verdict and the
// errors grouped.

#include <cstdio>
#include <cstdlib>

#include "CliRunner.h"

namespace zv::test {
namespace {

const std::string Folder = std::string(ZV_TEST_DATA) + "/batch";

std::string Command(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(CliReport, ThePdfHoldsTheFileItsSchemaTheVerdictAndTheGroupedErrors) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    const std::string file = Folder + "/b-invalid.XML";
    const std::string pdf = ::testing::TempDir() + "zv-report-" + std::to_string(getpid()) + ".pdf";
    const CliOutcome plain = RunCliWith({file});
    const CliOutcome reported = RunCliWith({"--report", pdf, file});
    EXPECT_EQ(reported.out, plain.out);
    EXPECT_EQ(reported.status, 1);
    EXPECT_EQ(reported.err, "");

    // pdftotext breaks long lines; words are compared with blanks squeezed.
    std::string text = Command("pdftotext -raw '" + pdf + "' - | tr -s ' \\n' '  '");
    std::remove(pdf.c_str());
    const std::string fileDigest = Command("sha256sum '" + file + "' | cut -c1-64 | tr -d '\\n'");
    const std::string schemaDigest = Command("sha256sum '" + Folder + "/deklaracja.xsd' | cut -c1-64 | tr -d '\\n'");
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

TEST(CliReport, AReportThatCannotBeWrittenIsSaidAndGivesNoVerdict) {
    const CliOutcome outcome = RunCliWith({"--report", Folder + "/no-such-folder/r.pdf", Folder + "/a-valid.xml"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("Nie można zapisać raportu do pliku"), std::string::npos);
}

}  // namespace
}  // namespace zv::test
