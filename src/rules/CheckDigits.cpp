/*
 * Recomputes the check digit or check sum that a Polish number carries and compares it with the
 * one written. A text of the wrong shape gives nullopt, so callers can tell "not such a number"
 * from "wrong digit". The register numbers pass AllDigits, then share WeightedSum and differ in
 * weights and in how the remainder becomes a digit; the KSeF number goes through a CRC-8 instead.
 */
#include "CheckDigits.h"

#include <cstdint>
#include <string>

namespace zv::rules {

namespace {

bool AllDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // The loop lets an empty text through, so it is refused here.
    return !text.empty();
}

// Reads `count` characters unchecked: callers test the length and AllDigits first.
int WeightedSum(std::string_view digits, const int* weights, std::size_t count) {
    int sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += (digits[i] - '0') * weights[i];
    return sum;
}

}  // namespace

std::optional<bool> NipCheckDigitRight(std::string_view nip) {
    if (nip.size() != 10 || !AllDigits(nip)) return std::nullopt;
    static const int weights[] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    const int remainder = WeightedSum(nip, weights, 9) % 11;
    // 1234563218 gives the sum 118, remainder 8, equal to its last digit. A remainder of 10 fits
    // no digit, so such a number is wrong whatever it ends in.
    return remainder != 10 && remainder == nip[9] - '0';
}

std::optional<bool> PeselCheckDigitRight(std::string_view pesel) {
    if (pesel.size() != 11 || !AllDigits(pesel)) return std::nullopt;
    static const int weights[] = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3};
    // The outer mod 10 turns 10 into 0: a sum of 120 gives 10 - 0 = 10, so the check digit is 0;
    // 123 gives 7.
    const int check = (10 - WeightedSum(pesel, weights, 10) % 10) % 10;
    return check == pesel[10] - '0';
}

std::optional<bool> RegonCheckDigitRight(std::string_view regon) {
    if (!AllDigits(regon)) return std::nullopt;
    if (regon.size() == 9) {
        static const int weights[] = {8, 9, 2, 3, 4, 5, 6, 7};
        // Unlike in NIP, a remainder of 10 counts as 0: the sum 21 asks for a final 0.
        return (WeightedSum(regon, weights, 8) % 11) % 10 == regon[8] - '0';
    }
    if (regon.size() == 14) {
        static const int weights[] = {2, 4, 8, 5, 0, 9, 7, 3, 6, 1, 2, 4, 8};
        return (WeightedSum(regon, weights, 13) % 11) % 10 == regon[13] - '0';
    }
    return std::nullopt;
}

// The returned view points into `hex`, so it lasts no longer than the caller's buffer and changes
// with the next call on it.
std::string_view KsefChecksumOf(std::string_view data, char (&hex)[3]) {
    std::uint8_t crc = 0;
    for (unsigned char byte : data) {
        crc ^= byte;
        // The cast drops the bit shifted out: 0x80 becomes 0x100, then 0x107, and is kept as 0x07.
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    static const char digits[] = "0123456789ABCDEF";
    hex[0] = digits[crc >> 4];
    hex[1] = digits[crc & 0x0F];
    hex[2] = 0;
    return std::string_view(hex, 2);
}

std::optional<bool> KsefNumberChecksumRight(std::string_view number) {
    // NIP-YYYYMMDD-XXXXXXXXXXXX-CC (35 characters), or with a dash between
    // the two halves of the hex part (36).
    if (number.size() != 35 && number.size() != 36) return std::nullopt;
    if (number[number.size() - 3] != '-') return std::nullopt;
    const std::string_view given = number.substr(number.size() - 2);
    char hex[3];
    if (KsefChecksumOf(number.substr(0, number.size() - 3), hex) == given) return true;
    if (number.size() == 36) {
        // The check sum is taken over the 32-character form.
        std::string compact(number.substr(0, number.size() - 3));
        // The hex part starts at offset 20, after 10 digits, a dash, 8 digits and a dash, so the
        // search finds only the dash inside it.
        const std::size_t dash = compact.find('-', 20);
        if (dash != std::string::npos) {
            compact.erase(dash, 1);
            if (KsefChecksumOf(compact, hex) == given) return true;
        }
    }
    return false;
}

}  // namespace zv::rules
