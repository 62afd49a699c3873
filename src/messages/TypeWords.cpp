/*
 * Turns the regular expressions and type names of a schema into Polish phrases, with "" as the
 * answer when there is nothing to say. A pattern is first looked up whole in a table of known
 * expressions; if it is not there, a small parser reads it from left to right, names each
 * character class with its count and joins the pieces. Type names go through a table of their own,
 * and one more check looks for a bare date typed where a date with time is due. The tables are
 * built on first use and then only read, so calls share no changing state and may come in any
 * order.
 */
#include "TypeWords.h"

#include <cctype>
#include <map>
#include <regex>
#include <vector>

#include "ReasonText.h"

namespace zv::messages::words {

namespace {

using text::Count;

// The phrases for patterns stand in the nominative because they follow a colon, as in "nie ma
// wymaganej postaci: NIP (...)". The phrases in TypeWords are declined differently, so the two
// sets cannot be swapped.
const char* const kNip = "NIP (10 cyfr, pierwsza nie jest zerem; bez kresek, spacji i przedrostka kraju, np. 5261040828)";
const char* const kIban =
    "numer rachunku IBAN bez spacji (2 wielkie litery kodu kraju, 2 cyfry kontrolne i od 10 do 30 cyfr lub wielkich liter, "
    "np. PL61109010140000071219812874)";
const char* const kSwift =
    "kod SWIFT/BIC bez spacji (8 albo 11 znaków: najpierw 6 wielkich liter, potem wielkie litery lub cyfry, np. BPKOPLPW)";
const char* const kDate = "data w postaci RRRR-MM-DD (np. 2024-01-31)";

// The patterns of the official type libraries and forms, as written there.
const std::map<std::string, std::string>& KnownPatterns() {
    // The key is the whole expression, compared character by character, so a pattern with the same
    // meaning but another spelling is not found here. An entry also wins over the piecewise
    // wording: "\d{2}-\d{3}" gives "kod pocztowy w postaci 00-000" and not "2 cyfry, znak „-” i 3
    // cyfry". The raw strings let the backslashes stand as they do in a schema.
    static const std::map<std::string, std::string> known = {
        {R"([1-9]((\d[1-9])|([1-9]\d))\d{7})", kNip},
        {R"([1-9]((\d[1-9])|([1-9]\d))\d{7}-\d{5})",
         "NIP z numerem wewnętrznym: 10 cyfr NIP (pierwsza nie jest zerem), kreska i 5 cyfr (np. 5261040828-00001)"},
        {R"([A-Z]{2}[0-9]{2}[0-9A-Z]{10,30})", kIban},
        {R"([0-9A-Z]{10,32})", "numer rachunku bez spacji: od 10 do 32 cyfr lub wielkich liter"},
        {R"([A-Z]{6}[A-Z0-9]{2}([A-Z0-9]{3}){0,1})", kSwift},
        {R"(((\d{4})-(\d{2})-(\d{2})))", kDate},
        {R"(\d{9})", "dokładnie 9 cyfr (np. REGON), bez kresek i spacji"},
        {R"(\d{14})", "dokładnie 14 cyfr (np. REGON), bez kresek i spacji"},
        {R"(\d{11})", "dokładnie 11 cyfr (np. PESEL), bez kresek i spacji"},
        {R"(\d{10})", "dokładnie 10 cyfr, bez kresek i spacji"},
        {R"(\d{2}-\d{3})", "kod pocztowy w postaci 00-000"},
        {R"(\d{2}/\d{2})", "dwie cyfry, ukośnik i dwie cyfry (np. 01/24)"},
        {R"([A-Z]{2}\d{11})", "2 wielkie litery i 11 cyfr"},
        {R"((\d|[A-Z]|\+|\*){1,12})", "numer VAT UE bez kodu kraju: od 1 do 12 cyfr, wielkich liter, znaków + lub *"},
        {R"(-?([1-9]\d{0,15}|0)(\.\d{1,2})?)",
         "kwota: liczba z kropką dziesiętną, najwyżej 2 cyfry po kropce i 16 przed nią, bez zer na początku i bez spacji"},
        {R"(-?([1-9]\d{0,15}|0)(\.\d{1,6})?)",
         "liczba z kropką dziesiętną, najwyżej 6 cyfr po kropce i 16 przed nią, bez zer na początku i bez spacji"},
        {R"(-?([1-9]\d{0,13}|0)(\.\d{1,8})?)",
         "liczba z kropką dziesiętną, najwyżej 8 cyfr po kropce i 14 przed nią, bez zer na początku i bez spacji"},
        {R"((.)+@(.)+)", "adres e-mail z @ (np. biuro@firma.pl)"},
        {R"(([a-zA-Z0-9_\-\.]+)@([a-zA-Z0-9_\-\.]+)\.([a-zA-Z]{2,5}))",
         "adres e-mail: nazwa, @, domena i końcówka z kropką (np. biuro@firma.pl); litery łacińskie bez polskich znaków, cyfry, _, - i ."},
        {R"([0-9\p{L}'\.\-_]{1,127}@[0-9\p{L}'\.\-_]{1,127})", "adres e-mail: nazwa, @ i domena, bez spacji (np. biuro@firma.pl)"},
        {R"(P[A-KM-Z])", "dwuliterowy kod kraju innego niż Polska (nie PL)"},
        {R"([A-OQ-Z][A-Z])", "dwuliterowy kod kraju innego niż Polska (nie PL)"},
        {R"([A-FH-Z][A-Z])", "dwuliterowy kod kraju wielkimi literami; Grecję oznacza się EL, nie GR"},
        {R"([A-Z][A-QS-Z])", "dwuliterowy kod kraju wielkimi literami; Grecję oznacza się EL, nie GR"},
        {R"(([1-9]((\d[1-9])|([1-9]\d))\d{7}|M\d{9}|[A-Z]{3}\d{7})-(20[2-9][0-9]|2[1-9][0-9]{2}|[3-9][0-9]{3})(0[1-9]|1[0-2])(0[1-9]|[1-2][0-9]|3[0-1])-([0-9A-F]{6})-?([0-9A-F]{6})-([0-9A-F]{2}))",
         "numer KSeF: NIP wystawcy, kreska, data RRRRMMDD, kreska, 12 znaków szesnastkowych (0-9, A-F), kreska i 2 znaki "
         "szesnastkowe (np. 5265877635-20250626-010080DD2B5E-26)"},
        {R"([0-9]{3}[a-zA-Z0-9]{10})", "3 cyfry i 10 liter łacińskich lub cyfr"},
        {R"([a-zA-Z0-9]{1,50})", "od 1 do 50 liter łacińskich lub cyfr, bez spacji i polskich znaków"},
    };
    return known;
}

// One piece of a simple pattern: what it stands for, in three plural forms.
struct Atom {
    // Goes with the number 1, and stands alone for an optional piece: "ewentualnie cyfra".
    const char* one;
    // The form for counts such as 2: "2 cyfry".
    const char* few;
    // The form for counts such as 5, and the one used after "dowolnie wiele (także zero): ", where
    // no number is given.
    const char* many;
};

// Tries to read one character class of `p` at position `i`. On success it fills `atom` and moves
// `i` past the class, so that the caller finds the quantifier there; on failure both stay as they
// were and the caller can try a literal at the same place. `i` must lie inside `p`.
bool ReadClass(const std::string& p, std::size_t& i, Atom& atom) {
    // No entry is the beginning of another, since the closing bracket is part of the text: "[A-Z]"
    // does not match at the start of "[A-Z0-9]". The order of the entries is therefore free.
    static const std::vector<std::pair<std::string, Atom>> classes = {
        {R"(\d)", {"cyfra", "cyfry", "cyfr"}},
        {"[0-9]", {"cyfra", "cyfry", "cyfr"}},
        {"[A-Z]", {"wielka litera", "wielkie litery", "wielkich liter"}},
        {"[a-z]", {"mała litera", "małe litery", "małych liter"}},
        {"[A-Za-z]", {"litera łacińska", "litery łacińskie", "liter łacińskich"}},
        {"[a-zA-Z]", {"litera łacińska", "litery łacińskie", "liter łacińskich"}},
        {"[A-Z0-9]", {"wielka litera lub cyfra", "wielkie litery lub cyfry", "wielkich liter lub cyfr"}},
        {"[0-9A-Z]", {"wielka litera lub cyfra", "wielkie litery lub cyfry", "wielkich liter lub cyfr"}},
        {"[A-Za-z0-9]", {"litera łacińska lub cyfra", "litery łacińskie lub cyfry", "liter łacińskich lub cyfr"}},
        {"[a-zA-Z0-9]", {"litera łacińska lub cyfra", "litery łacińskie lub cyfry", "liter łacińskich lub cyfr"}},
        {"[0-9A-F]", {"cyfra szesnastkowa (0-9, A-F)", "cyfry szesnastkowe (0-9, A-F)", "cyfr szesnastkowych (0-9, A-F)"}},
    };
    for (const auto& [text, words] : classes) {
        // Near the end of `p` fewer characters than asked for are compared, which simply makes the
        // two unequal.
        if (p.compare(i, text.size(), text) == 0) {
            i += text.size();
            atom = words;
            return true;
        }
    }
    // A class outside the list, such as "[A-C]", ends here. The caller then meets its "[", which
    // it does not take as a literal, and gives up on the whole pattern.
    return false;
}

// A pattern made only of character classes and literal characters, each
// with an optional {n}, {n,m} or ?, piece by piece; "" for anything else.
std::string SimplePatternWords(const std::string& p) {
    std::vector<std::string> pieces;
    // Neighbouring literal characters gather here, so that a fixed run of them is quoted once and
    // not letter by letter.
    std::string literal;
    // Closes the run of literals as one piece: "-" becomes "znak „-”", while "AB" becomes „AB”
    // without the word "znak". It has to run before a class adds its own piece and once more after
    // the loop, or the pieces would come out of order or the last literal would be lost.
    const auto flushLiteral = [&]() {
        if (literal.empty()) return;
        pieces.push_back(literal.size() == 1 ? "znak „" + literal + "”" : "„" + literal + "”");
        literal.clear();
    };
    std::size_t i = 0;
    while (i < p.size()) {
        Atom atom{};
        const bool isClass = ReadClass(p, i, atom);
        if (!isClass) {
            char c = p[i];
            // A backslash counts as an escape only before punctuation that then stands for itself,
            // so "\." is a full stop. Something like "\s" or "\p" falls through to the return of
            // "", because it means a set of characters.
            if (c == '\\' && i + 1 < p.size() && std::string(".-/+*()[]{}?").find(p[i + 1]) != std::string::npos) {
                c = p[i + 1];
                i += 2;
            } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_' ||
                       c == ' ' || c == '@') {
                ++i;
            } else {
                // An unescaped special character, such as "." or "(", gives the pattern up as a
                // whole, because half a description would mislead the reader.
                return "";
            }
            // A repeated literal such as "A?" has no counted word to go with it, so the pattern is
            // left unworded.
            if (i < p.size() && (p[i] == '{' || p[i] == '?' || p[i] == '*' || p[i] == '+')) return "";
            literal += c;
            continue;
        }
        flushLiteral();
        // Without a quantifier a class stands for exactly one character, worded as "1 cyfra".
        long long low = 1, high = 1;
        if (i < p.size() && p[i] == '?') {
            low = 0;
            ++i;
        } else if (i < p.size() && p[i] == '{') {
            const std::size_t close = p.find('}', i);
            if (close == std::string::npos) return "";
            const std::string inside = p.substr(i + 1, close - i - 1);
            // Compiled once and kept, as it is needed for each counted class. The whole text
            // between the braces has to fit: "10" or "10,30".
            static const std::regex range(R"((\d+)(,(\d+))?)");
            std::smatch match;
            if (!std::regex_match(inside, match, range)) return "";
            low = std::stoll(match[1].str());
            high = match[3].matched ? std::stoll(match[3].str()) : (match[2].matched ? -1 : low);
            i = close + 1;
        } else if (i < p.size() && (p[i] == '*' || p[i] == '+')) {
            low = p[i] == '+' ? 1 : 0;
            // A negative upper bound marks a repetition without limit.
            high = -1;
            ++i;
        }
        std::string piece;
        // The unlimited case is tested first, so that -1 is not printed as a bound. The others
        // follow: {2} gives "2 cyfry", ? gives "ewentualnie cyfra" and {10,30} gives "od 10 do 30
        // cyfr", where the noun agrees with the upper number.
        if (high < 0)
            piece = low == 0 ? std::string("dowolnie wiele (także zero): ") + atom.many
                             : "co najmniej " + Count(low, atom.one, atom.few, atom.many);
        else if (low == high)
            piece = Count(low, atom.one, atom.few, atom.many);
        else if (low == 0 && high == 1)
            piece = std::string("ewentualnie ") + atom.one;
        else
            piece = "od " + std::to_string(low) + " do " + Count(high, atom.one, atom.few, atom.many);
        pieces.push_back(piece);
    }
    flushLiteral();
    // An empty pattern yields no pieces and so no words.
    if (pieces.empty()) return "";
    std::string words;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        // The last piece is joined with " i " and the earlier ones with commas: "[A-Z]{2}\d{2}-"
        // becomes "2 wielkie litery, 2 cyfry i znak „-”".
        if (k > 0) words += k + 1 == pieces.size() ? " i " : ", ";
        words += pieces[k];
    }
    return words;
}

std::string Lower(std::string text) {
    // The cast is needed because std::tolower is undefined for a negative char, which the bytes of
    // a non-ASCII letter can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// The table goes first because its wording names what the number is for, while the parser can only
// count characters.
std::string PatternWords(const std::string& pattern) {
    const auto& known = KnownPatterns();
    if (const auto found = known.find(pattern); found != known.end()) return found->second;
    return SimplePatternWords(pattern);
}

// The phrases are in the instrumental case so that they complete "nie jest ..." or "musi być ...".
// The lookup is exact and case-sensitive and expects the name without a prefix or namespace.
std::string TypeWords(const std::string& localName) {
    static const std::map<std::string, std::string> types = {
        {"TData", "datą w postaci RRRR-MM-DD (np. 2024-01-31)"},
        {"TDataT", "datą w postaci RRRR-MM-DD (np. 2024-01-31)"},
        {"TDataCzas", "datą z godziną w postaci RRRR-MM-DDTgg:mm:ss (np. 2024-01-31T12:00:00)"},
        {"TDataCzasT", "datą z godziną w postaci RRRR-MM-DDTgg:mm:ss (np. 2024-01-31T12:00:00)"},
        {"TNrNIP", "numerem NIP: 10 cyfr, pierwsza nie jest zerem (bez kresek, spacji i przedrostka kraju)"},
        {"TNrREGON", "numerem REGON: 9 albo 14 cyfr, bez kresek i spacji"},
        {"TNrPESEL", "numerem PESEL: 11 cyfr"},
        {"TKodPocztowy", "kodem pocztowym (np. 00-950)"},
        {"TNrRB", "numerem rachunku bez spacji: od 10 do 32 cyfr lub wielkich liter"},
        {"SWIFT_Type", "kodem SWIFT/BIC bez spacji: 8 albo 11 znaków, najpierw 6 wielkich liter (np. BPKOPLPW)"},
        {"TKwotowy", "kwotą z kropką dziesiętną i najwyżej 2 cyframi po kropce (np. 1234.50)"},
        {"TKwotowy2", "liczbą z kropką dziesiętną i najwyżej 8 cyframi po kropce"},
        {"TKwotaC", "kwotą w pełnych złotych, bez części dziesiętnej"},
        {"TKwotaCNieujemna", "nieujemną kwotą w pełnych złotych, bez części dziesiętnej"},
        {"TIlosci", "liczbą z kropką dziesiętną i najwyżej 6 cyframi po kropce"},
        {"TKodKraju", "dwuliterowym kodem kraju wielkimi literami (np. PL, DE)"},
        {"TKodWaluty", "trzyliterowym kodem waluty wielkimi literami (np. PLN, EUR)"},
        {"currCode_Type", "trzyliterowym kodem waluty wielkimi literami (np. PLN, EUR)"},
        {"TRok", "rokiem w postaci RRRR"},
        {"TMiesiac", "numerem miesiąca od 1 do 12"},
        {"TKwartal", "numerem kwartału od 1 do 4"},
        {"TAdresEmail", "adresem e-mail (np. biuro@firma.pl)"},
        {"TKodUS", "czterocyfrowym kodem urzędu skarbowego z listy urzędów"},
        {"TNumerKSeF", "numerem KSeF (np. 5265877635-20250626-010080DD2B5E-26)"},
        {"TNrVatUE", "numerem VAT UE bez kodu kraju: do 12 cyfr i wielkich liter"},
        {"TNaturalny", "liczbą naturalną (1, 2, 3 ...)"},
        {"TLiczba", "liczbą"},
        // Built-in types, by their local names.
        {"date", "datą w postaci RRRR-MM-DD (np. 2024-01-31)"},
        {"dateTime", "datą z godziną w postaci RRRR-MM-DDTgg:mm:ss (np. 2024-01-31T12:00:00)"},
        {"time", "godziną w postaci gg:mm:ss"},
        {"gYear", "rokiem w postaci RRRR"},
        {"gYearMonth", "rokiem i miesiącem w postaci RRRR-MM"},
        {"boolean", "wartością logiczną: true, false, 1 albo 0"},
        {"decimal", "liczbą z kropką jako separatorem dziesiętnym (np. 1234.50)"},
        {"integer", "liczbą całkowitą"},
        {"int", "liczbą całkowitą (od -2147483648 do 2147483647)"},
        {"long", "liczbą całkowitą"},
        {"short", "liczbą całkowitą (od -32768 do 32767)"},
        {"byte", "liczbą całkowitą (od -128 do 127)"},
        {"nonNegativeInteger", "liczbą całkowitą nieujemną"},
        {"positiveInteger", "liczbą całkowitą dodatnią"},
        {"unsignedInt", "liczbą całkowitą nieujemną"},
        {"unsignedByte", "liczbą całkowitą od 0 do 255"},
        {"double", "liczbą z kropką dziesiętną"},
        {"float", "liczbą z kropką dziesiętną"},
        {"anyURI", "adresem URI"},
        {"base64Binary", "danymi zakodowanymi w Base64"},
    };
    if (const auto found = types.find(localName); found != types.end()) return found->second;
    return "";
}

// Speaks up only for a date given without its time: "1985-09-19" for "dateTime" gives "brakuje
// godziny (np. 1985-09-19T00:00:00)". The date sits in a capture of its own, so blanks around it
// do not get into the example.
std::string TypeHint(const std::string& localName, const std::string& value) {
    static const std::regex isoDate(R"(\s*([0-9]{4}-[0-9]{2}-[0-9]{2})\s*)");
    std::smatch match;
    const std::string lower = Lower(localName);
    // Lower case lets one test cover both spellings of the built-in name, and the test for a
    // beginning covers "TDataCzas" as well as "TDataCzasT".
    const bool dateTime = lower == "datetime" || lower.rfind("tdataczas", 0) == 0;
    if (dateTime && std::regex_match(value, match, isoDate))
        return "brakuje godziny (np. " + match[1].str() + "T00:00:00)";
    return "";
}

}  // namespace zv::messages::words
