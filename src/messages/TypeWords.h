#pragma once
#include <string>

// What the patterns and types of the official type libraries ask for, in
// plain Polish, so that no reason shows a regular expression or a type name.
namespace zv::messages::words {

// A pattern facet's regular expression in words: the known ones of the
// type libraries by name ("NIP: 10 cyfr, pierwsza nie jest zerem ..."),
// others of a simple shape piece by piece ("2 wielkie litery, 2 cyfry i
// od 10 do 30 wielkich liter lub cyfr"); "" when it cannot be told.
std::string PatternWords(const std::string& pattern);

// What a value of the type named `localName` (a type library's "TDataCzas"
// or a built-in "dateTime") is, said as the end of "wartość musi być ...":
// "datą z godziną w postaci RRRR-MM-DDTgg:mm:ss"; "" for an unknown type.
std::string TypeWords(const std::string& localName);

// For a value that broke a type: how it would be written right, when it is
// near ("1985-09-19" for a date with time: "np. 1985-09-19T00:00:00"), or "".
std::string TypeHint(const std::string& localName, const std::string& value);

}  // namespace zv::messages::words
