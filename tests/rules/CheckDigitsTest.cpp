/*
 * Runs fixed tables of numbers and decimal texts through the check digit functions and the decimal
 * type. Each number goes through one dispatcher to the function for its kind, and the answer is
 * compared as an optional, so a wrong digit and a text that is no such number stay apart. The
 * decimal cases parse, add or subtract, and compare the written form.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "rules/CheckDigits.h"
#include "rules/Decimal.h"

namespace zv::rules {
namespace {

struct NumberCase {
    const char* kind;
    const char* number;
    // No value means the text does not have the form of the kind; false means the form is right
    // and the digit is not.
    std::optional<bool> right;
};

// Any kind not named here, a misspelled one included, is summed as a KSeF number.
std::optional<bool> Check(const NumberCase& c) {
    const std::string kind = c.kind;
    if (kind == "NIP") return NipCheckDigitRight(c.number);
    if (kind == "PESEL") return PeselCheckDigitRight(c.number);
    if (kind == "REGON") return RegonCheckDigitRight(c.number);
    return KsefNumberChecksumRight(c.number);
}

// For NIP 5260250274 the weighted digits are 30 + 10 + 42 + 0 + 6 + 20 + 0 + 12 + 49 = 169, and
// 169 mod 11 is 4, the last digit.
TEST(CheckDigits, TellRightFromWrongAndIgnoreWhatIsNoNumberOfTheKind) {
    const NumberCase cases[] = {
        {"NIP", "5260250274", true},
        {"NIP", "5260250275", false},
        {"NIP", "1111111111", true},
        {"NIP", "1234567890", false},  // the weighted sum leaves 10: no digit can match
        {"NIP", "0000000000", true},
        {"NIP", "526-025-02-74", std::nullopt},
        {"NIP", "PL5260250274", std::nullopt},
        {"NIP", "526025027", std::nullopt},
        {"PESEL", "44051401359", true},
        {"PESEL", "44051401358", false},
        {"PESEL", "02070803628", true},
        {"PESEL", "4405140135", std::nullopt},
        {"REGON", "123456785", true},
        {"REGON", "123456786", false},
        {"REGON", "12345678512347", true},
        {"REGON", "12345678512348", false},
        {"REGON", "1234567851", std::nullopt},
        {"KSEF", "5260250274-20260202-0A1B2C3D4E5F-62", true},
        {"KSEF", "5260250274-20260202-0A1B2C3D4E5F-63", false},
        {"KSEF", "5260250274-20260202-0A1B2C-3D4E5F-62", true},  // the dashed form, summed as the compact one
        {"KSEF", "5260250274-20260202-0A1B2C3D4E5F", std::nullopt},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(Check(c), c.right) << c.kind << " " << c.number;
}

TEST(Decimal, AddsExactlyAndWritesWithADecimalComma) {
    Decimal sum;
    // A million cents make exactly 10000; binary floating point would drift, as 0.01 has no exact
    // binary form.
    for (int i = 0; i < 1000000; ++i) sum += *Decimal::Parse("0.01");
    EXPECT_EQ(sum.Text(), "10000,00");
    EXPECT_EQ((*Decimal::Parse(" 231.81 ") - *Decimal::Parse("231.8")).Text(), "0,01");
    EXPECT_EQ(Decimal::Parse("-5")->Text(), "-5,00");
    // Trailing zeros do not count against the precision: twelve decimals pass here, while nine
    // significant ones are refused below.
    EXPECT_EQ(Decimal::Parse("+1.123450000000")->Text(), "1,12345");
    EXPECT_EQ(Decimal::FromInteger(7).Text(0), "7");
    // The comma that Text writes is not accepted back by Parse.
    for (const char* wrong : {"", "1,5", "1.2.3", "abc", ".", "1e5", "0.123456789"})
        EXPECT_FALSE(Decimal::Parse(wrong).has_value()) << wrong;
}

}  // namespace
}  // namespace zv::rules
