/*
 * Builds the Polish text of error messages from raw values, patterns and XML names. The free
 * functions shorten, quote, count and join values; NotAllowedSentence combines several of them
 * into one sentence, and Located puts the place of the error in front. Names holds the only state:
 * Learn records which prefix goes with a namespace, and Written and RewriteAll read that record to
 * turn "{namespace}local" into a readable name. Names met before their namespace is learned come
 * out without a prefix.
 */
#include "ReasonText.h"

#include <cctype>
#include <cstdio>

namespace zv::messages::text {

namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so counting the other bytes
// counts characters.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t Utf8Length(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if (!IsContinuation(c)) ++n;
    return n;
}

}  // namespace

// The limit is in bytes, while the length reported in the suffix is in characters. The suffix
// comes on top of the limit, so a shortened result can be longer than it.
std::string Cut(const std::string& value, std::size_t limit) {
    if (value.size() <= limit) return value;
    // Step back to the start of a character so that none is split: for "ąb" with limit 1, byte 1
    // is the second half of "ą", so end drops to 0.
    std::size_t end = limit;
    while (end > 0 && IsContinuation(static_cast<unsigned char>(value[end]))) --end;
    return value.substr(0, end) + "… (obcięto, całość ma " +
           Count(static_cast<long long>(Utf8Length(value)), "znak", "znaki", "znaków") + ")";
}

std::string Quoted(const std::string& value) { return "'" + Cut(value) + "'"; }

// One pass over the pattern, so braces inside an inserted value are not expanded again. {0} to {3}
// pick from values and {i} gives number; any other brace text is copied as it stands.
std::string Fill(const std::string& pattern, const std::vector<std::string>& values, int number) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}') {
            const char key = pattern[i + 1];
            if (key >= '0' && key <= '3') {
                const std::size_t index = static_cast<std::size_t>(key - '0');
                // A placeholder with no matching value vanishes from the output.
                if (index < values.size()) out += values[index];
                i += 2;
                continue;
            }
            if (key == 'i') {
                out += std::to_string(number);
                i += 2;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

std::string ShortList(const std::vector<std::string>& items, std::size_t shown) {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < shown; ++i) {
        if (i > 0) out += ", ";
        out += Cut(items[i], 60);
    }
    if (items.size() > shown) out += ", ... (jeszcze " + std::to_string(items.size() - shown) + ")";
    return out;
}

// Picks the Polish plural form: 1 takes one, 22 takes few, but 12 and 112 take many because
// endings 12 to 14 are excluded. Zero also takes many.
std::string Count(long long n, const char* one, const char* few, const char* many) {
    const long long abs = n < 0 ? -n : n;
    const char* word = many;
    if (abs == 1)
        word = one;
    else if (abs % 10 >= 2 && abs % 10 <= 4 && (abs % 100 < 12 || abs % 100 > 14))
        word = few;
    return std::to_string(n) + " " + word;
}

std::string Capitalized(const std::string& text) {
    if (text.empty()) return text;
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A')) + text.substr(1);
    // These letters take two bytes in UTF-8, so they are matched as strings rather than as single
    // chars.
    static const char* const pairs[][2] = {{"ą", "Ą"}, {"ć", "Ć"}, {"ę", "Ę"}, {"ł", "Ł"}, {"ń", "Ń"},
                                           {"ó", "Ó"}, {"ś", "Ś"}, {"ź", "Ź"}, {"ż", "Ż"}};
    for (const auto& pair : pairs) {
        const std::string lower = pair[0];
        if (text.compare(0, lower.size(), lower) == 0) return pair[1] + text.substr(lower.size());
    }
    return text;
}

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    // Only one full stop goes, and blanks in front of it stay, since blanks were stripped first.
    if (end > begin && text[end - 1] == '.') --end;
    return text.substr(begin, end - begin);
}

void Names::Learn(const std::string& clark, const std::string& written) {
    if (clark.size() < 2 || clark[0] != '{') return;
    const std::size_t close = clark.find('}');
    if (close == std::string::npos) return;
    const std::string ns = clark.substr(1, close - 1);
    const std::string local = clark.substr(close + 1);
    const std::size_t colon = written.find(':');
    const std::string writtenLocal = colon == std::string::npos ? written : written.substr(colon + 1);
    // The prefix is trusted only when both spellings name the same local part; otherwise the pair
    // is ignored.
    if (writtenLocal != local) return;
    // An empty prefix marks a namespace written without one; a later call for the same namespace
    // replaces the earlier prefix.
    prefixes_[ns] = colon == std::string::npos ? std::string() : written.substr(0, colon);
}

std::string Names::Written(const std::string& clark) const {
    if (clark.empty() || clark[0] != '{') return clark;
    const std::size_t close = clark.find('}');
    if (close == std::string::npos) return clark;
    const std::string ns = clark.substr(1, close - 1);
    const std::string local = clark.substr(close + 1);
    // "{*}*" stands for any element, while "{*}a" becomes plain "a".
    if (ns == "*") return local == "*" ? "dowolny element" : local;
    const auto known = prefixes_.find(ns);
    if (known == prefixes_.end() || known->second.empty()) return local;
    return known->second + ":" + local;
}

// With prefix "p" learned for "urn:x", "brak {urn:x}a" becomes "brak p:a". An unclosed brace ends
// the search and the rest is copied unchanged.
std::string Names::RewriteAll(const std::string& text) const {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('{', i);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos) break;
        std::size_t end = close + 1;
        const auto nameChar = [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                   c == '.' || c == '*' || static_cast<unsigned char>(c) >= 0x80;
        };
        while (end < text.size() && nameChar(text[end])) ++end;
        // A namespace name holds no blank; "{a, b}" is not a name.
        const std::string ns = text.substr(open + 1, close - open - 1);
        if (end == close + 1 || ns.find(' ') != std::string::npos) {
            out += text.substr(i, close + 1 - i);
            i = close + 1;
            continue;
        }
        out += text.substr(i, open - i);
        out += Written(text.substr(open, end - open));
        i = end;
    }
    out += text.substr(i);
    return out;
}

// The path wins over the element name; the sentence is capitalized only when it opens the message.
std::string Located(const EngineError& error, const std::string& sentence) {
    if (!error.path.empty()) return error.path + ": " + sentence;
    if (!error.element.empty()) return "element " + error.element + ": " + sentence;
    return Capitalized(sentence);
}

std::string NotAllowedSentence(const std::string& value, const std::vector<std::string>& items) {
    std::string sentence = "wartość " + Quoted(value) + " jest niedozwolona";
    if (items.empty()) return sentence;
    sentence += items.size() == 1 ? "; dozwolona jest tylko wartość " + Cut(items[0])
                                  : "; dozwolona jest jedna z wartości: " + ShortList(items);
    const std::string trimmed = Trimmed(value + " ");
    std::string upper = trimmed;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Adds at most one hint, from the first item that matches. For allowed "PLN", the value " PLN"
    // gets the hint about spaces and "pln" the one about letter case; a lower-case item gets no
    // case hint for an upper-case value.
    for (const std::string& item : items) {
        if (item == value) break;
        if (item == trimmed) return sentence + " (bez spacji: '" + item + "')";
        if (item == upper) return sentence + " (wielkość liter ma znaczenie: '" + item + "')";
    }
    return sentence;
}

}  // namespace zv::messages::text
