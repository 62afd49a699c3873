/*
 * Checks how GroupErrors gathers a spill of errors into groups and how their labels read. Errors
 * join when element and reason agree once the row number and the quoted value are set aside.
 * CountOf supplies the Polish plural that such labels end with.
 */
#include <gtest/gtest.h>

#include "ErrorGroups.h"

namespace zv::errorreport {
namespace {

FoundError CommaIn(int row, const std::string& value) {
    const std::string path = "/tns:JPK/tns:SprzedazWiersz[" + std::to_string(row) + "]/tns:K_19";
    return FoundError{row + 10, 31, row * 100, path,
                      path + ": wartość '" + value + "' nie pasuje do typu TKwotowy; część dziesiętną oddziela się kropką, "
                                                     "nie przecinkiem (np. " + value + ")"};
}

TEST(ErrorGroups, TheSameSlipInManyRowsIsOneGroupCountedInRows) {
    ErrorSpill spill;
    spill.Append(FoundError{3, 31, 102, "/tns:JPK/tns:Naglowek", "/tns:JPK/tns:Naglowek: atrybut wariant: wartość 'trzy' nie pasuje do typu xs:int"});
    // Rows 2 to 1661 make 1660 errors, each with its own value. They lie between the two Naglowek
    // errors, which must still join; that group of 2 stays ahead of the larger one because it was
    // met first.
    for (int row = 2; row <= 1661; ++row) spill.Append(CommaIn(row, std::to_string(row) + ",50"));
    spill.Append(FoundError{9, 1, 900, "/tns:JPK/tns:Naglowek", "/tns:JPK/tns:Naglowek: atrybut wariant: wartość 'cztery' nie pasuje do typu xs:int"});

    const std::vector<ErrorGroup> groups = GroupErrors(spill);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].Label(), "Naglowek: atrybut wariant: wartość nie pasuje do typu xs:int - 2 błędy");
    EXPECT_EQ(groups[1].Label(),
              "K_19: wartość nie pasuje do typu TKwotowy; część dziesiętną oddziela się kropką, nie przecinkiem - 1660 wierszy");
    EXPECT_EQ(groups[1].first.line, 12);  // the group's first error, to go to
}

TEST(ErrorGroups, DifferentElementsOrRulesStayApart) {
    ErrorSpill spill;
    spill.Append(FoundError{1, 1, 0, "/JPK/SprzedazWiersz/K_19", "wartość 'a' nie pasuje do typu TKwotowy"});
    spill.Append(FoundError{2, 1, 0, "/JPK/SprzedazWiersz/K_20", "wartość 'a' nie pasuje do typu TKwotowy"});
    // Same element as the first error; the type named in the reason is what keeps it apart.
    spill.Append(FoundError{3, 1, 0, "/JPK/SprzedazWiersz[2]/K_19", "wartość 'a' nie pasuje do typu TKodKraju"});
    EXPECT_EQ(GroupErrors(spill).size(), 3u);
}

TEST(ErrorGroups, PolishCountsTakeTheirForm) {
    EXPECT_EQ(CountOf(1, "wiersz", "wiersze", "wierszy"), "1 wiersz");
    // 22 takes the form for few because it ends in 2, but 12 takes the one for many, as the teens
    // do.
    EXPECT_EQ(CountOf(22, "wiersz", "wiersze", "wierszy"), "22 wiersze");
    EXPECT_EQ(CountOf(12, "wiersz", "wiersze", "wierszy"), "12 wierszy");
    EXPECT_EQ(CountOf(1660, "błąd", "błędy", "błędów"), "1660 błędów");
}

}  // namespace
}  // namespace zv::errorreport
