#include "ValueHints.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <vector>

#include "ReasonText.h"
#include "TypeWords.h"

namespace zv::messages::hints {

using text::Count;
using text::ShortList;
using text::Trimmed;

// A hint for a typical mistake in a value, or "".
std::string ValueHint(const std::string& value, const std::string& pattern) {
    static const std::regex decimalComma(R"(\s*[-+]?[0-9]+,[0-9]+\s*)");
    static const std::regex spacedNumber(R"(\s*[-+]?[0-9]{1,3}([  ][0-9]{3})+([.,][0-9]+)?\s*)");
    static const std::regex dayFirstDate(R"(\s*([0-9]{1,2})[./-]([0-9]{1,2})[./-]([0-9]{4})\s*)");
    static const std::regex dashedNumber(R"(\s*[0-9]{2,4}([- ][0-9]{2,4})+\s*)");
    static const std::regex prefixedNip(R"(\s*[A-Za-z]{2}[0-9-]{8,}\s*)");
    static const std::regex spacedCode(R"(\s*[A-Za-z0-9]*[0-9][A-Za-z0-9]*( [A-Za-z0-9]+)+\s*)");
    static const std::regex spacesAround(R"(\s+\S.*|.*\S\s+)");
    std::smatch match;
    if (value.empty()) return "pole jest puste";
    if (std::regex_match(value, decimalComma)) {
        std::string dotted = Trimmed(value + " ");
        std::replace(dotted.begin(), dotted.end(), ',', '.');
        return "część dziesiętną oddziela się kropką, nie przecinkiem (np. " + dotted + ")";
    }
    if (std::regex_match(value, spacedNumber)) return "liczba nie może zawierać spacji między cyframi";
    if (std::regex_match(value, match, dayFirstDate)) {
        std::string day = match[1].str(), month = match[2].str();
        if (day.size() == 1) day = "0" + day;
        if (month.size() == 1) month = "0" + month;
        return "datę zapisuje się jako RRRR-MM-DD (tu: " + match[3].str() + "-" + month + "-" + day + ")";
    }
    std::string upper = value;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "TAK" || upper == "NIE" || upper == "T" || upper == "N" || upper == "YES" || upper == "NO")
        return "wartość logiczną zapisuje się jako true albo false (albo 1 i 0)";
    if (std::regex_match(value, spacedCode)) return "wartość zapisuje się bez spacji";
    // A code in capitals and digits whose pattern has no room for a blank
    // (a SWIFT/BIC, an IBAN); words typed in its place are no such slip.
    static const std::regex innerBlank(R"(\s*[A-Z0-9]+( +[A-Z0-9]+)+\s*)");
    if (!pattern.empty() && std::regex_match(value, innerBlank) && pattern.find(' ') == std::string::npos &&
        pattern.find("\\s") == std::string::npos && pattern.find('.') == std::string::npos &&
        pattern.find("\\p") == std::string::npos && pattern.find("[^") == std::string::npos)
        return "wartość zapisuje się bez spacji";
    // A pattern that starts with letters wants the country prefix.
    if (std::regex_match(value, prefixedNip) && pattern.rfind("[A-Z]", 0) != 0)
        return "numer zapisuje się bez przedrostka kraju (np. PL), samymi cyframi";
    static const std::regex isoDate(R"(\s*[0-9]{4}-[0-9]{2}-[0-9]{2}\s*)");
    if (std::regex_match(value, dashedNumber) && !std::regex_match(value, isoDate)) return "numer zapisuje się samymi cyframi, bez kresek i spacji";
    if (std::regex_match(value, spacesAround)) return "wartość ma spacje na początku lub na końcu";
    return "";
}

std::string PatternInWords(const std::string& pattern) {
    if (std::string known = words::PatternWords(pattern); !known.empty()) return known;
    static const std::regex fraction(R"(\\\.(?:\\d|\[0-9\])\{(\d+)(?:,(\d+))?\}(\)?)(\??))");
    static const std::regex digitsOnly(R"((?:\\d|\[0-9\])\{(\d+)(?:,(\d+))?\})");
    static const std::regex lettersOnly(R"(\[A-Z\]\{(\d+)\})");
    std::smatch match;
    if (std::regex_match(pattern, match, digitsOnly)) {
        if (match[2].matched)
            return "od " + match[1].str() + " do " + Count(std::stoll(match[2].str()), "cyfra", "cyfry", "cyfr");
        return "dokładnie " + Count(std::stoll(match[1].str()), "cyfra", "cyfry", "cyfr");
    }
    if (std::regex_match(pattern, match, lettersOnly))
        return "dokładnie " + Count(std::stoll(match[1].str()), "wielka litera", "wielkie litery", "wielkich liter");
    if (std::regex_search(pattern, match, fraction)) {
        const bool optional = match[4].length() > 0;
        std::string words;
        if (match[2].matched)
            words = "od " + match[1].str() + " do " + Count(std::stoll(match[2].str()), "cyfry", "cyfr", "cyfr");
        else
            words = "dokładnie " + Count(std::stoll(match[1].str()), "cyfra", "cyfry", "cyfr");
        return words + " po kropce dziesiętnej" + (optional ? " (albo liczba bez części dziesiętnej)" : "");
    }
    return "";
}

std::string ContentModelInWords(const std::string& model) {
    std::string inside = Trimmed(model + " ");
    if (inside.size() >= 2 && inside.front() == '(' && inside.back() == ')') inside = inside.substr(1, inside.size() - 2);
    std::vector<std::string> items;
    bool choice = false;
    int depth = 0;
    std::string item;
    const auto flush = [&]() {
        std::string one = Trimmed(item + " ");
        item.clear();
        if (one.empty()) return;
        const char last = one.back();
        if (last == '?') one = one.substr(0, one.size() - 1) + " (opcjonalny)";
        // Xerces writes "*" for any run that may be absent, a bounded one
        // (maxOccurs="100") too: say that it may repeat, not how often.
        else if (last == '*') one = one.substr(0, one.size() - 1) + " (opcjonalny, może się powtarzać)";
        else if (last == '+') one = one.substr(0, one.size() - 1) + " (co najmniej jeden)";
        items.push_back(one);
    };
    for (const char c : inside) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth == 0 && (c == ',' || c == '|')) {
            choice = choice || c == '|';
            flush();
            continue;
        }
        item += c;
    }
    flush();
    if (items.empty()) return "";
    return (choice ? "jeden z: " : "") + ShortList(items);
}

}  // namespace zv::messages::hints
