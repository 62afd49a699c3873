#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "EngineError.h"

// Building blocks shared by the reason tables of both engines.
namespace zv::messages::text {

// A value as the user typed it, cut to `limit` bytes (on a UTF-8 character
// boundary) with a note saying how long it really was.
std::string Cut(const std::string& value, std::size_t limit = 200);

// "'value'", cut as above.
std::string Quoted(const std::string& value);

// Replaces {0}..{3} with values[0..3] and {i} with `number`.
std::string Fill(const std::string& pattern, const std::vector<std::string>& values, int number = 0);

// "AF, AX, ... (jeszcze 239)": the first `shown` items, then how many more.
std::string ShortList(const std::vector<std::string>& items, std::size_t shown = 10);

// "1 cyfra", "2 cyfry", "5 cyfr": the Polish plural for a count.
std::string Count(long long n, const char* one, const char* few, const char* many);

// The text with its first letter in upper case (Polish letters included).
std::string Capitalized(const std::string& text);

// Trims blanks, line breaks and one trailing full stop.
std::string Trimmed(const std::string& text);

// Names in the engines' "{namespace}local" form turned into the names the
// document writes: the namespace of the element at fault gets the prefix the
// document uses for it; any other namespace gives the local name alone.
class Names {
public:
    // `clark` is the element's "{ns}local" as the engine wrote it, `written`
    // the same element as the document writes it ("tns:local").
    void Learn(const std::string& clark, const std::string& written);
    std::string Written(const std::string& clark) const;
    // Every "{ns}local" inside `text` rewritten.
    std::string RewriteAll(const std::string& text) const;

private:
    std::map<std::string, std::string> prefixes_;  // namespace -> prefix ("" for the default namespace)
};

// "wartość 'v' jest niedozwolona; dozwolona jest jedna z wartości: A, B"
// (or "tylko wartość A"), with a pointer at the slip when the value is one of
// them but for blanks around it or its letter case.
std::string NotAllowedSentence(const std::string& value, const std::vector<std::string>& items);

// The reason as it is shown: the element's path (or its name) in front of a
// Polish sentence that begins in lower case.
std::string Located(const EngineError& error, const std::string& sentence);

}  // namespace zv::messages::text
