#pragma once
#include <string>

// Plain words for what a value did wrong and what a pattern asks for.
namespace zv::messages::hints {

// A hint for a typical mistake in a value (a decimal comma, a date written
// day first, TAK/NIE for a boolean, a number with a country prefix or
// dashes, blanks inside or around it, an empty value), or "". `pattern` is
// the regular expression the value failed, when one did.
std::string ValueHint(const std::string& value, const std::string& pattern = "");

// A regular expression of a schema in plain words where it has a common
// shape ("dokładnie 2 cyfry po kropce dziesiętnej", "dokładnie 10 cyfr"), or "".
std::string PatternInWords(const std::string& pattern);

// A content model as Xerces writes it, "(a,b?,c*)", as a short list:
// "a, b (opcjonalny), c (opcjonalny, może się powtarzać)", ten items at most.
std::string ContentModelInWords(const std::string& model);

}  // namespace zv::messages::hints
