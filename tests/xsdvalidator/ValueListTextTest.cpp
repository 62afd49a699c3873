/*
 * Checks ShortenValueLists, which cuts each closed "{...}" list in an error text to its first
 * values and says how many were left out.
 */
#include <gtest/gtest.h>

#include <string>

#include "xsdvalidator/ValueListText.h"

namespace zv::xsd {
namespace {

TEST(ValueListText, LongEnumerationsKeepTheirFirstValuesAndSayHowManyAreLeftOut) {
    const struct {
        const char* name;
        std::string reason;
        std::string shown;
    } cases[] = {
        {"short set stays whole", "The value 'X' is not an element of the set {'A', 'B'}.",
         "The value 'X' is not an element of the set {'A', 'B'}."},
        {"long set is cut", "value '9' not in {'1', '2', '3', '4', '5'}.", "value '9' not in {'1', '2', '3', ... 2 more}."},
        {"exactly the limit stays whole", "{'1', '2', '3'}", "{'1', '2', '3'}"},
        {"every set in the reason", "{'1', '2', '3', '4'} and {'a', 'b', 'c', 'd', 'e'}",
         "{'1', '2', '3', ... 1 more} and {'a', 'b', 'c', ... 2 more}"},
        {"unclosed set untouched", "broken {'1', '2', '3', '4'", "broken {'1', '2', '3', '4'"},
        {"no set", "Element 'P_1': This element is not expected.", "Element 'P_1': This element is not expected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With a limit of 3, a list of five values keeps three and ends in "... 2 more", while a
        // list of exactly three stays whole. A list without its closing brace is not cut, even
        // when it holds four values.
        EXPECT_EQ(ShortenValueLists(c.reason, 3), c.shown);
    }
}

}  // namespace
}  // namespace zv::xsd
