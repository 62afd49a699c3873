/*
 * Fills an ErrorSpill and checks what the two exporters make of it: WriteCsv gives
 * semicolon-separated fields under a header, WriteText a counted, numbered list. Both split the
 * path into row and element and take the value out of the reason, leaving fields empty or out when
 * there is no path.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ErrorExport.h"

namespace zv::errorreport {
namespace {

TEST(ErrorExport, CsvHoldsEveryErrorWithAwkwardTextsQuoted) {
    ErrorSpill spill;
    // The value holds both the separator and a quote, so its field is quoted and the inner quote
    // doubled: 12;5"0 becomes "12;5""0".
    spill.Append(FoundError{11, 31, 357, "/tns:JPK/tns:SprzedazWiersz[823]/tns:K_19",
                            "/tns:JPK/tns:SprzedazWiersz[823]/tns:K_19: wartość '12;5\"0' nie pasuje"});
    // Lines run from 100 to 2599, so finding 2599 below shows the last error was written.
    for (int i = 0; i < 2500; ++i) spill.Append(FoundError{100 + i, 2, 0, "", "dwa\r\nwiersze"});
    std::ostringstream out;
    ASSERT_TRUE(WriteCsv(spill, out));
    const std::string csv = out.str();
    // Searching backwards from position 0 can match only at the very start, where the UTF-8 byte
    // order mark must stand.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBFlinia;kolumna;wiersz;element;wartość;przyczyna;ścieżka\r\n", 0), 0u);
    EXPECT_NE(csv.find("\r\n11;31;SprzedazWiersz 823;K_19;\"12;5\"\"0\";\"wartość '12;5\"\"0' nie pasuje\";"
                       "/tns:JPK/tns:SprzedazWiersz[823]/tns:K_19\r\n"),
              std::string::npos);
    // Past the first thousand the window keeps: all of them.
    EXPECT_NE(csv.find("\r\n2599;2;;;;\"dwa\r\nwiersze\";\r\n"), std::string::npos);
}

TEST(ErrorExport, TextNumbersEveryErrorOnOneLineEach) {
    ErrorSpill spill;
    spill.Append(FoundError{11, 31, 357, "/tns:JPK/tns:Wiersz/tns:K_19", "/tns:JPK/tns:Wiersz/tns:K_19: wartość '12,50' nie pasuje"});
    spill.Append(FoundError{40, 2, 0, "", "koniec\npliku"});
    std::ostringstream out;
    ASSERT_TRUE(WriteText(spill, out));
    EXPECT_EQ(out.str(),
              "Znaleziono 2 błędy.\n"
              "1. linia 11, kolumna 31, Wiersz 1, K_19, wartość 12,50: wartość '12,50' nie pasuje\n"
              "2. linia 40, kolumna 2: koniec pliku\n");
}

}  // namespace
}  // namespace zv::errorreport
