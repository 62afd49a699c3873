/*
 * Converts between decimal text and a whole number of 10^-8 units, so that sums and comparisons
 * stay exact. Parse reads a point as the separator and refuses leftovers; Text writes a comma and
 * trims zeros, so its output is for people and not for Parse.
 */
#include "Decimal.h"

#include <algorithm>

namespace zv::rules {

namespace {
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

std::optional<Decimal> Decimal::Parse(std::string_view text) {
    while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    WideInteger whole = 0;
    std::size_t i = 0;
    // Counts digits on both sides of the point, so ".5" and "5." are read while "." and a lone
    // sign are refused.
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        if (digits > 30) return std::nullopt;
        whole = whole * 10 + (text[i] - '0');
    }
    WideInteger fraction = 0;
    int fractionDigits = 0;
    if (i < text.size() && text[i] == '.') {
        const std::size_t first = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        std::string_view part = text.substr(first, i - first);
        digits += part.size();
        while (!part.empty() && part.back() == '0') part.remove_suffix(1);  // change nothing
        // Checked after trailing zeros are gone, so 1.2300000000 passes and 1.123456789 does not.
        if (part.size() > 8) return std::nullopt;
        for (char c : part) fraction = fraction * 10 + (c - '0');
        fractionDigits = static_cast<int>(part.size());
    }
    if (i != text.size() || digits == 0) return std::nullopt;
    // Scales the fraction to 8 places: "1.25" has fraction 25, six steps make it 25000000, and
    // units become 125000000.
    for (int k = fractionDigits; k < 8; ++k) fraction *= 10;
    const WideInteger units = whole * kScale + fraction;
    return Decimal(negative ? -units : units);
}

std::string Decimal::Text(int minFraction) const {
    WideInteger units = units_ < 0 ? -units_ : units_;
    WideInteger whole = units / kScale;
    long long fraction = static_cast<long long>(units % kScale);
    std::string integer;
    // Digits come out last first and are reversed below; do-while makes zero give "0" and not an
    // empty text.
    do {
        integer.push_back(static_cast<char>('0' + static_cast<int>(whole % 10)));
        whole /= 10;
    } while (whole != 0);
    std::reverse(integer.begin(), integer.end());
    std::string fractionText(8, '0');
    // Fills all 8 places from the right, which keeps leading zeros: 5000000 units become
    // "05000000", trimmed to "05".
    for (int k = 7; k >= 0; --k) {
        fractionText[static_cast<std::size_t>(k)] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    while (fractionText.size() > static_cast<std::size_t>(minFraction) && fractionText.back() == '0') fractionText.pop_back();
    std::string text = units_ < 0 ? "-" : "";
    text += integer;
    // With minFraction 0 a whole amount loses its comma: 3 is "3", while the default 2 gives
    // "3,00".
    if (!fractionText.empty()) text += "," + fractionText;
    return text;
}

}  // namespace zv::rules
