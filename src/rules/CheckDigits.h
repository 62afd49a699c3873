#pragma once
#include <optional>
#include <string_view>

namespace zv::rules {

// The check digits of the Polish registers' numbers. Each takes the number
// as written (digits only, nothing around them) and answers whether its
// check digit is right; a value of the wrong length or with other
// characters is not a number of that kind and answers nullopt.

// NIP: weights 6,5,7,2,3,4,5,6,7; the sum mod 11 is the tenth digit (10 is
// never a valid remainder).
std::optional<bool> NipCheckDigitRight(std::string_view nip);
// PESEL: weights 1,3,7,9,1,3,7,9,1,3; check = (10 - sum mod 10) mod 10.
std::optional<bool> PeselCheckDigitRight(std::string_view pesel);
// REGON of 9 digits (weights 8,9,2,3,4,5,6,7) or 14 digits (weights
// 2,4,8,5,0,9,7,3,6,1,2,4,8); check = (sum mod 11) mod 10.
std::optional<bool> RegonCheckDigitRight(std::string_view regon);

// The KSeF number's check sum: CRC-8 (polynomial 0x07, initial 0) of the
// part before its last "-", as two upper-case hex digits.
std::string_view KsefChecksumOf(std::string_view data, char (&hex)[3]);
// nullopt when the text is not shaped like a KSeF number; else whether its
// last two characters are the check sum of the rest.
std::optional<bool> KsefNumberChecksumRight(std::string_view number);

}  // namespace zv::rules
