// Polish reasons for libxml2's errors: the XML parser, namespaces, input and
// output, the schema compiler and the schema validator. The wording follows
// the error code; the values come from the error's str1..str3 and int1, and,
// where libxml2 puts them only into its own text (the expected elements of a
// content model, the type of a simple value), from that text.

#include <libxml/xmlerror.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <unordered_map>

#include "EngineReasons.h"
#include "ReasonText.h"
#include "TypeWords.h"
#include "ValueHints.h"

namespace zv::messages::detail {

namespace {

using text::Count;
using text::Cut;
using text::Fill;
using text::Located;
using text::Names;
using text::Quoted;
using text::ShortList;
using text::Trimmed;
using hints::PatternInWords;
using hints::ValueHint;

// ---------------------------------------------------------------------------
// What libxml2 writes before its text: "Element '{ns}a': " or
// "Element '{ns}a', attribute 'b': " (the validator), or a chain of
// "<kind> '<name>'" parts (the schema compiler).
struct Subject {
    // Stays empty when Split recognises no head, or when the head has no part of the kind Element.
    // SchemaValidity then has just the error's own element to go by.
    std::string element;    // as libxml2 wrote it, "{ns}local" or "local"
    std::string attribute;  // ditto
    // Filled for every message whose head is recognised, the validator's too, but read only by
    // SchemaParser, which hands it to SchemaComponent to be put into Polish.
    std::string prefix;     // the whole part before ": " (schema compiler)
    // The builders match libxml2's English phrases against this part, some of them at its very
    // start, so a head left in front would make those tests fail.
    std::string body;       // the rest, trimmed
};

// Walks over the quoted names at the front of the message until one is followed by a colon and a
// space; that colon ends the head. With "Element '{ns}a', attribute 'b': The value..." the element
// is {ns}a, the attribute is b, the prefix is everything before the colon and the body starts at
// "The value". Since the walk stops there, quotes in the body are not read as names.
Subject Split(const std::string& message) {
    Subject subject;
    std::size_t pos = 0;
    // One or more "words 'name'" parts joined by ", ", then ": ".
    std::size_t end = std::string::npos;
    // After the first round this is the position just behind a closed quote, so the words before
    // the next name still begin with the comma that joins the two parts.
    std::size_t scan = 0;
    while (true) {
        const std::size_t open = message.find('\'', scan);
        if (open == std::string::npos) break;
        const std::string words = message.substr(scan, open - scan);
        // The schema compiler shortens its nouns, as in "element decl." and "attribute group
        // def.", so a full stop in such words does not end the head. In any other words it means
        // that running text has begun.
        const bool abbreviation = words.find("decl.") != std::string::npos || words.find("def.") != std::string::npos;
        // A colon or a sentence end before the next quote shows that this quote belongs to the
        // text and not to the head. Leaving the loop here keeps end unset, and the whole message
        // becomes the body.
        if (words.find(':') != std::string::npos || (words.find('.') != std::string::npos && !abbreviation)) break;
        const std::size_t close = message.find('\'', open + 1);
        if (close == std::string::npos) break;
        const std::string name = message.substr(open + 1, close - open - 1);
        const std::string kind = Trimmed(words);
        // The first Element part is kept and a later one does not replace it, while a later
        // attribute part does replace an earlier one.
        if (kind == "Element" && subject.element.empty()) subject.element = name;
        // The second part is read from the closing quote on, so its words are ", attribute" with
        // the comma; the form without the comma is what a head beginning with the attribute gives.
        if (kind == ", attribute" || kind == "attribute") subject.attribute = name;
        // The closing quote may be the last character of the message. compare accepts a start
        // equal to the length and finds no match there, so the comma test further down leaves the
        // loop.
        if (message.compare(close + 1, 2, ": ") == 0) {
            end = close + 1;
            break;
        }
        if (message.compare(close + 1, 2, ", ") != 0) break;
        scan = close + 1;
    }
    // Names may have been collected before the walk broke off, for instance the a of "Element 'a'
    // is wrong". Without the closing colon they form no head, so they are cleared and the text is
    // kept whole.
    if (end == std::string::npos) {
        subject.element.clear();
        subject.attribute.clear();
        subject.body = Trimmed(message);
        return subject;
    }
    subject.prefix = message.substr(pos, end - pos);
    // The two characters skipped are the colon and the space that ended the head.
    subject.body = Trimmed(message.substr(end + 2));
    return subject;
}

// "{ns}K_19" gives K_19. A name without a closing brace comes back unchanged, which lets callers
// pass plain names, type names and quoted values through without testing them first.
std::string LocalName(const std::string& name) {
    const std::size_t close = name.find('}');
    return close == std::string::npos ? name : name.substr(close + 1);
}

// The quoted values of a text, in order: "'a' ... 'b'" -> {a, b}.
std::vector<std::string> QuotedValues(const std::string& text) {
    std::vector<std::string> values;
    std::size_t i = 0;
    while (true) {
        const std::size_t open = text.find('\'', i);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('\'', open + 1);
        // A quote that is never closed ends the search, so a value cut off at the end of the text
        // is left out instead of running on. An empty pair of quotes does give an empty value;
        // SchemaParser filters those out where it lists names.
        if (close == std::string::npos) break;
        values.push_back(text.substr(open + 1, close - open - 1));
        i = close + 1;
    }
    return values;
}

// rfind with the start 0 tests only position 0, so a long message is not searched through when it
// begins with something else.
bool StartsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------------------
// Simple values: what a built-in type expects, and what a typical mistake
// in the value looks like.

struct BuiltIn {
    // The local name without xs:, compared exactly and with case, so dateTime and datetime would
    // be different types.
    const char* name;
    const char* expected;
};

// Both columns are string literals, so BuiltInExpected can hand out the bare pointer. SimpleValue
// appends the text after "oczekiwano: ", so it has to read on from there as a noun phrase. The
// order does not matter as long as a name occurs once: the search stops at the first equal name.
const BuiltIn kBuiltIns[] = {
    {"date", "data w postaci RRRR-MM-DD, np. 2024-01-31"},
    {"dateTime", "data i godzina w postaci RRRR-MM-DDTgg:mm:ss, np. 2024-01-31T12:30:00"},
    {"time", "godzina w postaci gg:mm:ss, np. 12:30:00"},
    {"gYear", "rok w postaci RRRR, np. 2024"},
    {"gYearMonth", "rok i miesiąc w postaci RRRR-MM, np. 2024-01"},
    {"gMonth", "miesiąc w postaci --MM, np. --01"},
    {"gMonthDay", "dzień miesiąca w postaci --MM-DD"},
    {"gDay", "dzień w postaci ---DD"},
    {"duration", "okres w postaci PnYnMnDTnHnMnS, np. P1Y2M"},
    {"decimal", "liczba z kropką jako separatorem dziesiętnym, np. 1234.50"},
    {"integer", "liczba całkowita"},
    {"int", "liczba całkowita (od -2147483648 do 2147483647)"},
    {"long", "liczba całkowita"},
    {"short", "liczba całkowita (od -32768 do 32767)"},
    {"byte", "liczba całkowita (od -128 do 127)"},
    {"nonNegativeInteger", "liczba całkowita nieujemna"},
    {"positiveInteger", "liczba całkowita dodatnia"},
    {"nonPositiveInteger", "liczba całkowita niedodatnia"},
    {"negativeInteger", "liczba całkowita ujemna"},
    {"unsignedLong", "liczba całkowita nieujemna"},
    {"unsignedInt", "liczba całkowita nieujemna (najwyżej 4294967295)"},
    {"unsignedShort", "liczba całkowita nieujemna (najwyżej 65535)"},
    {"unsignedByte", "liczba całkowita nieujemna (najwyżej 255)"},
    {"boolean", "wartość logiczna: true, false, 1 albo 0"},
    {"double", "liczba z kropką dziesiętną, np. 12.5 albo 1.25E3"},
    {"float", "liczba z kropką dziesiętną, np. 12.5 albo 1.25E3"},
    {"anyURI", "adres URI"},
    {"base64Binary", "dane zakodowane w Base64"},
    {"hexBinary", "dane zapisane szesnastkowo (parzysta liczba cyfr 0-9, A-F)"},
    {"QName", "nazwa kwalifikowana (przedrostek:nazwa) z zadeklarowanym przedrostkiem"},
    {"NCName", "nazwa XML bez dwukropka"},
    {"Name", "nazwa XML"},
    {"NMTOKEN", "token nazwy XML (litery, cyfry, . - _ :)"},
    {"NMTOKENS", "lista tokenów nazw XML"},
    {"ID", "identyfikator XML, niepowtarzalny w dokumencie"},
    {"IDREF", "odwołanie do identyfikatora z dokumentu"},
    {"IDREFS", "lista odwołań do identyfikatorów"},
    {"language", "kod języka, np. pl albo en-GB"},
    {"token", "tekst bez podwójnych spacji i znaków nowego wiersza na brzegach"},
    {"normalizedString", "tekst bez znaków tabulacji i nowego wiersza"},
    {"string", "tekst"},
    {"ENTITY", "nazwa encji nieprzetwarzanej"},
    {"NOTATION", "nazwa notacji"},
};

// Only names with the xs: prefix are looked up: a type of the schema's own may be called date as
// well and mean something else. The null result has a meaning for SimpleValue, which then shows
// the type's name, if there is one, instead of describing what is expected.
const char* BuiltInExpected(const std::string& type) {
    if (!StartsWith(type, "xs:")) return nullptr;
    const std::string local = type.substr(3);
    for (const auto& builtIn : kBuiltIns)
        if (local == builtIn.name) return builtIn.expected;
    return nullptr;
}

// Callers pass the hint without testing it: an empty one leaves the sentence as it is, with no
// dangling semicolon.
std::string WithHint(std::string sentence, const std::string& hint) {
    if (!hint.empty()) sentence += "; " + hint;
    return sentence;
}

// ---------------------------------------------------------------------------
// The schema validator (XML_SCHEMAV_*).

struct Context {
    // A reference and not a copy, so the context must not outlive the error it was built from.
    // SchemaValidity keeps it on the stack for one call, which meets this.
    const EngineError& error;
    Subject subject;
    // Starts empty and is taught one pair at most, by SchemaValidity, before the builders ask it
    // to write any name from the message body.
    Names names;
    std::string who;  // the element as written
};

// Takes the expected elements out of libxml2's own text and passes each one through Names.
// "Expected is one of ( {ns}A, {ns}B )." gives two names, joined by ShortList. When the phrase or
// its brackets are absent the result is empty, which ContentModel takes as nothing being expected.
std::string ExpectedList(const Context& context, const std::string& body) {
    const std::size_t open = body.find("Expected is ");
    if (open == std::string::npos) return "";
    // The search for the opening bracket starts at the phrase, and the closing one is taken from
    // the end of the body, so a bracket earlier in the text is not mistaken for the list. The
    // spaces inside the brackets are searched for too, as libxml2 pads the list with them.
    const std::size_t paren = body.find("( ", open);
    const std::size_t close = body.rfind(" )");
    if (paren == std::string::npos || close == std::string::npos || close < paren) return "";
    const std::string inside = body.substr(paren + 2, close - paren - 2);
    std::vector<std::string> items;
    std::size_t start = 0;
    // The bound includes the size itself so that the last item, which has no comma behind it, is
    // still taken: comma is then set to the size, and start moves two past it, which ends the
    // loop. For "A, B" start goes 0, 3, 6 and the items are A and B.
    while (start <= inside.size()) {
        std::size_t comma = inside.find(", ", start);
        if (comma == std::string::npos) comma = inside.size();
        std::string item = inside.substr(start, comma - start);
        std::string written;
        // The tests run from the special forms to the plain name, and their order matters.
        // "{##other:ns}*" and "{*}*" also end in a brace and a star, so they have to be caught
        // before the general wildcard with a namespace, which would print their markers as if they
        // were namespaces.
        if (StartsWith(item, "not ")) {
            written = "element spoza " + context.names.Written(item.substr(4));
        } else if (StartsWith(item, "{##other:")) {
            // Nine is the length of "{##other:"; what follows up to the closing brace is the
            // namespace, so "{##other:ns}*" gives ns.
            written = "dowolny element spoza przestrzeni nazw " + item.substr(9, item.find('}') - 9);
        } else if (item == "{*}*" || item == "*") {
            written = "dowolny element";
        } else if (item.size() > 2 && item.compare(item.size() - 2, 2, "}*") == 0) {
            // Drops the opening brace and the final brace and star, three characters in all:
            // "{ns}*" has length 5, so two characters from position 1 give ns.
            written = "dowolny element z przestrzeni nazw " + item.substr(1, item.size() - 3);
        } else {
            written = context.names.Written(item);
        }
        // An item that comes out empty is left out, so the list shown to the user has no gap in
        // it.
        if (!written.empty()) items.push_back(written);
        start = comma + 2;
    }
    return ShortList(items);
}

// The occurrence the path names for its last step ("a/b[3]" -> 3), 1 when none.
long long Occurrence(const std::string& path) {
    // A step without a position has no bracket at its end. The value 1 is the neutral answer,
    // because ContentModel speaks of repetition only above 1.
    if (path.empty() || path.back() != ']') return 1;
    const std::size_t open = path.rfind('[');
    const std::size_t slash = path.rfind('/');
    // The bracket has to belong to the last step. One that stands before the last slash counts a
    // parent and says nothing about this element.
    if (open == std::string::npos || (slash != std::string::npos && open < slash)) return 1;
    // stoll throws both on text that is not a number and on one too large for long long. Either
    // way the occurrence counts as 1, so an odd path costs the repetition wording but not the
    // whole message.
    try {
        return std::stoll(path.substr(open + 1, path.size() - open - 2));
    } catch (...) {
        return 1;
    }
}

// Recognises the complaint by libxml2's English phrase and not by the code, because several codes
// come here; the first matching phrase decides. An unknown phrase gives an empty text, and
// ValiditySentence then uses the fixed wording for the code.
std::string ContentModel(const Context& context) {
    const std::string& body = context.subject.body;
    const std::string expected = ExpectedList(context, body);
    if (StartsWith(body, "This element is not expected")) {
        std::string sentence;
        // The position in the path counts siblings of the same name, so a value above 1 means that
        // elements of this name already stood before it under the same parent.
        const long long occurrence = Occurrence(context.error.path);
        // Commas are put around both the list and the name so that only a whole name matches:
        // tns:K_1 is not found inside tns:K_19. If the name is among those expected, too many
        // repetitions cannot be the reason, and the sentence below does not claim it.
        const bool expectedHere =
            !expected.empty() && (", " + expected + ",").find(", " + context.who + ",") != std::string::npos;
        // The same name expected in another namespace: a prefix bound to the wrong namespace, or none.
        const std::string& came = context.subject.element;
        // Takes the text between the braces of "{ns}K_19". A name without braces is in no
        // namespace, and the empty string stands for that in the comparison below.
        const std::string cameNamespace = StartsWith(came, "{") ? came.substr(1, came.find('}') - 1) : std::string();
        bool otherNamespace = false;
        // Works on libxml2's raw list and not on the written names, since the comparison needs the
        // namespaces in their braces. Starting at the list's bracket keeps names quoted earlier in
        // the text out of it; without a bracket the loop does not run at all.
        const std::size_t list = body.find("( ");
        for (std::size_t at = list == std::string::npos ? std::string::npos : body.find('{', list); at != std::string::npos;
             at = body.find('{', at + 1)) {
            const std::size_t close = body.find('}', at);
            if (close == std::string::npos) break;
            // The local name runs from behind the closing brace up to the comma or space that ends
            // the item.
            std::size_t end = close + 1;
            while (end < body.size() && body[end] != ',' && body[end] != ' ') ++end;
            // With {a}K in the document and "( {b}K )" expected, the local names are equal and the
            // namespaces differ, so the flag is set. Both halves are needed: a different local
            // name is an ordinary misplaced element, and an equal namespace is no mismatch.
            if (body.substr(close + 1, end - close - 1) == LocalName(came) && body.substr(at + 1, close - at - 1) != cameNamespace)
                otherNamespace = true;
        }
        // Comes before the other sentences. The user sees an element with the right name being
        // refused, and neither its order nor its repetition would explain that; the difference
        // lies in the namespace its prefix is bound to.
        if (otherNamespace)
            return "element " + context.who + " ma inną przestrzeń nazw niż element o tej nazwie oczekiwany w tym miejscu (sprawdź "
                   "jego przedrostek i deklarację xmlns); oczekiwano tu: " + expected;
        // At occurrence 3 with only other names expected, the sentence says that the element came
        // for the third time and is not allowed here. At occurrence 1, or when the name is among
        // those expected, it says no more than that the element may not stand here.
        if (occurrence > 1 && !expectedHere)
            sentence = "element " + context.who + " występuje tu po raz " + std::to_string(occurrence) +
                       ", a w tym miejscu nie jest dozwolony (za dużo powtórzeń albo zła kolejność)";
        else
            sentence = "element " + context.who + " nie może wystąpić w tym miejscu";
        if (!expected.empty()) return sentence + "; oczekiwano tu: " + expected;
        // libxml2 gives no list when the content model admits nothing further, so a missing list
        // is itself turned into a statement: no element may follow the previous one.
        return sentence + "; po poprzednim elemencie nie może już wystąpić żaden element";
    }
    if (StartsWith(body, "Missing child element")) {
        if (!expected.empty()) return "brakuje wymaganego elementu podrzędnego; oczekiwano: " + expected;
        return "brakuje wymaganego elementu podrzędnego";
    }
    // From here on the phrases concern the kind of content and no longer its order. They are
    // looked for anywhere in the body, since they stand in the middle of libxml2's sentence and
    // not at its start.
    if (Contains(body, "content type is empty") || Contains(body, "declared to be empty"))
        return "element " + context.who + " musi być pusty (bez tekstu i elementów podrzędnych)";
    if (Contains(body, "is a simple type definition") || Contains(body, "type definition is simple"))
        return "element " + context.who + " może zawierać tylko tekst, bez elementów podrzędnych";
    if (Contains(body, "element-only"))
        return "element " + context.who + " może zawierać tylko elementy podrzędne, bez tekstu";
    return "";
}

// Explains a value that its type refuses, going from the most telling wording to the least: plain
// words for a known type, then a hint for a typical mistake, then the form a built-in type
// expects, and last the bare statement that the value does not fit. ValiditySentence calls it only
// for a body with "is not a valid value of".
std::string SimpleValue(const Context& context) {
    const std::string& body = context.subject.body;
    // A body that starts with a quote shows the refused value, as in "'x' is not a valid value of
    // the atomic type 'xs:date'." Otherwise the sentence speaks of the element's content and
    // quotes nothing.
    const bool valueShown = StartsWith(body, "'");
    std::string type;
    // Searching from the end finds the type even when the refused value itself contains the text
    // "type '". The six characters added below are the length of that text, so the name starts
    // right behind the quote. A type without a name has no such part, and type stays empty.
    const std::size_t typeAt = body.rfind("type '");
    if (typeAt != std::string::npos) {
        const std::size_t close = body.find('\'', typeAt + 6);
        if (close != std::string::npos) type = body.substr(typeAt + 6, close - typeAt - 6);
    }
    // Null for an unnamed type as well as for one defined by the schema; the wording below tells
    // the two apart by whether type is empty.
    const char* builtIn = BuiltInExpected(type);
    // A type the user knows by what it holds is said so ("datą z godziną
    // w postaci ..."), never by its name alone.
    const std::string local = LocalName(StartsWith(type, "xs:") ? type.substr(3) : type);
    // The lookup uses the local name, with the xs: prefix or the namespace gone, so "xs:date" and
    // "{ns}date" are asked about with the same word.
    const std::string plain = words::TypeWords(local);
    // A schema's own type is named in brackets so that it can be found in the schema. An unnamed
    // type has nothing to show, and for a built-in one the text from kBuiltIns says more than its
    // name would.
    const std::string typeWords = type.empty() || builtIn ? std::string("typu określonego w schemacie")
                                                          : "typu określonego w schemacie (" + LocalName(type) + ")";
    // Words for a single value do not describe a list or a union, so a filled kind also switches
    // off the plain wording below. Were both phrases present, the union wording would stay,
    // because it is assigned last.
    std::string kind;
    if (Contains(body, "list type")) kind = " (lista wartości oddzielonych spacjami)";
    if (Contains(body, "union type")) kind = " (żaden z typów składowych go nie przyjmuje)";
    // Without a shown value there is nothing to quote and no mistake to look for, so no hint is
    // asked for; what the type expects is all that can be added.
    if (!valueShown) {
        if (!plain.empty() && kind.empty()) return "treść elementu nie jest " + plain;
        std::string sentence = "treść elementu nie pasuje do " + typeWords + kind;
        if (builtIn) sentence += "; oczekiwano: " + std::string(builtIn);
        return sentence;
    }
    // The value is read from the error's own field, where it is not mixed with the sentence around
    // it; the body served only to tell whether a value was shown.
    const std::string& value = context.error.str1;
    if (!plain.empty() && kind.empty()) {
        std::string sentence = "wartość " + Quoted(value) + " nie jest " + plain;
        // The hint for the type is tried first, since it is asked about the type and the value
        // together. The general one, which gets only the value, fills in when the first has
        // nothing to say.
        std::string hint = words::TypeHint(local, value);
        // The words of a boolean already say how it is written.
        if (hint.empty() && local != "boolean") hint = ValueHint(value);
        return WithHint(sentence, hint);
    }
    const std::string sentence = "wartość " + Quoted(value) + " nie pasuje do " + typeWords + kind;
    // The hint for a typical mistake says what is expected in its own words.
    const std::string hint = ValueHint(value);
    if (!hint.empty()) return sentence + "; " + hint;
    // If xs:gYear gets this far without a hint, the sentence ends in "oczekiwano: rok w postaci
    // RRRR, np. 2024". A hint has returned above, so the two never appear together.
    if (builtIn) return sentence + "; oczekiwano: " + builtIn;
    return sentence;
}

// "'AF', 'AX'" -> {AF, AX}.
std::vector<std::string> EnumerationSet(const std::string& set) {
    std::vector<std::string> items;
    std::size_t i = 0;
    while (i < set.size()) {
        const std::size_t open = set.find('\'', i);
        if (open == std::string::npos) break;
        // The end of a value is looked for as quote, comma, space, quote, so a value may hold an
        // apostrophe of its own: "'d'Or', 'b'" gives d'Or and b. A search for the next single
        // quote would break the first value apart.
        std::size_t close = set.find("', '", open + 1);
        // The last value has no separator behind it, so it reaches to the last quote of the set.
        if (close == std::string::npos) {
            close = set.rfind('\'');
            // When the value was never closed, the last quote is the opening one itself. Going on
            // would make the length below wrap around, so the search ends.
            if (close <= open) break;
        }
        items.push_back(set.substr(open + 1, close - open - 1));
        // Moves behind the closing quote but stays before the comma, so the next search finds the
        // opening quote of the following value. In "'AF', 'AX'" the first value closes at 3, the
        // search goes on at 4 and the next value opens at 6.
        i = close + 1;
    }
    return items;
}

// The caller returns this sentence as it is, without turning to the fixed wordings, so it is built
// from whatever values are there, even when the set comes out empty.
std::string Enumeration(const Context& context) {
    const EngineError& e = context.error;
    std::string set = e.str2;
    // The error's own field is preferred. If it is empty, the set is cut out of the text between
    // the first opening and the last closing brace, which leaves the quoted list without its
    // braces, ready for EnumerationSet.
    if (set.empty()) {
        const std::size_t open = context.subject.body.find('{');
        const std::size_t close = context.subject.body.rfind('}');
        if (open != std::string::npos && close != std::string::npos && close > open)
            set = context.subject.body.substr(open + 1, close - open - 1);
    }
    return text::NotAllowedSentence(e.str1, EnumerationSet(set));
}

// "2" -> long long, or -1.
long long Number(const std::string& text) {
    // Eighteen digits always fit into long long, so stoll below can neither overflow nor throw.
    // Signs and decimal points are refused as well, which leaves -1 free to mean that there is no
    // number.
    if (text.empty() || text.size() > 18) return -1;
    for (char c : text)
        if (c < '0' || c > '9') return -1;
    return std::stoll(text);
}

// Compares the actual length with the limit and picks the relation by the code. With str1 "12",
// str2 "10", an empty str3 and the code for the maximum length, the sentence says that the text
// has 12 characters and may have at most 10.
std::string Length(const Context& context, int code) {
    const EngineError& e = context.error;
    // An attribute's value comes first; an element's is not given.
    const bool withValue = !e.str3.empty();
    // A filled str3 is the sign of the longer layout: value, actual length, limit. In the shorter
    // one the length and the limit each stand one field earlier.
    const std::string actual = withValue ? e.str2 : e.str1;
    const std::string allowed = withValue ? e.str3 : e.str2;
    const long long has = Number(actual);
    const long long may = Number(allowed);
    // Fields that are not plain numbers would put -1 into the sentence. The empty text makes
    // ValiditySentence use the fixed wording for the code, which names no number.
    if (has < 0 || may < 0) return "";
    std::string sentence = withValue ? "wartość " + Quoted(e.str1) + " ma " : "tekst ma ";
    // An empty text is said to be empty, with the count only in brackets. A quoted value already
    // shows the user that it is empty and keeps the ordinary form.
    if (has == 0 && !withValue) sentence = "tekst jest pusty (0 znaków)";
    else sentence += Count(has, "znak", "znaki", "znaków");
    if (code == XML_SCHEMAV_CVC_LENGTH_VALID) return sentence + ", a musi mieć dokładnie " + Count(may, "znak", "znaki", "znaków");
    if (code == XML_SCHEMAV_CVC_MINLENGTH_VALID) return sentence + ", a musi mieć co najmniej " + Count(may, "znak", "znaki", "znaków");
    // Serves the maximum length, the one code left of the three that ValiditySentence sends here.
    return sentence + ", a może mieć najwyżej " + Count(may, "znak", "znaki", "znaków");
}

// Always gives a sentence, a general one if need be, so the caller returns it without looking at
// the fixed wordings. The name of the constraint and the key values are read from the text. For
// "Duplicate key-sequence ['1'] in unique identity-constraint 'u'." the keys are ['1'] and the
// constraint is u.
std::string IdentityConstraint(const Context& context) {
    const std::string& body = context.subject.body;
    const std::vector<std::string> quoted = QuotedValues(body);
    // The key values are quoted too and stand before the name, so the name is the last quoted text
    // and not the first.
    const std::string constraint = quoted.empty() ? std::string() : context.names.Written(quoted.back());
    const std::size_t open = body.find('[');
    const std::size_t close = body.find(']', open == std::string::npos ? 0 : open);
    // The brackets stay around the values, which shows the user where a key made of several fields
    // begins and ends.
    const std::string keys = open != std::string::npos && close != std::string::npos ? Cut(body.substr(open, close - open + 1)) : "";
    if (StartsWith(body, "Duplicate key-sequence")) {
        // Unique and key constraints share the phrase at the start; whatever is not said to be
        // unique is taken for a key.
        if (Contains(body, "in unique"))
            return "wartość " + keys + " powtarza się, a musi być niepowtarzalna (ograniczenie unique " + constraint + ")";
        return "klucz " + keys + " powtarza się, a musi być niepowtarzalny (ograniczenie key " + constraint + ")";
    }
    if (StartsWith(body, "No match found for key-sequence"))
        return "odwołanie " + keys + " nie wskazuje żadnej istniejącej wartości klucza (ograniczenie keyref " + constraint + ")";
    if (StartsWith(body, "Not all fields"))
        return "nie wszystkie pola klucza " + constraint + " mają wartość";
    if (Contains(body, "non-simple type"))
        return "pole ograniczenia tożsamości wskazuje element bez prostej wartości";
    if (Contains(body, "more than one"))
        return "pole ograniczenia tożsamości " + constraint + " wskazuje więcej niż jedną wartość";
    // Reached by a text with none of the phrases above. It names all three kinds of constraint,
    // since the text did not tell which one was broken.
    return "naruszone ograniczenie tożsamości (unique, key albo keyref)";
}

// Fixed wordings of the validator, by code.
const std::unordered_map<int, const char*>& ValidityTexts() {
    // Built once, on the first call. {1}, {2} and {3} stand for str1 to str3 and are filled in by
    // ValiditySentence; a wording without them is complete as it stands. For a code with a builder
    // of its own the entry serves when the builder returns nothing. A code also has to be here to
    // appear in Libxml2Codes, even if its sentence is always built elsewhere, as for the
    // enumeration code.
    static const std::unordered_map<int, const char*> texts = {
        {XML_SCHEMAV_NOROOT, "dokument nie ma elementu głównego"},
        {XML_SCHEMAV_UNDECLAREDELEM, "element nie jest zadeklarowany w schemacie"},
        {XML_SCHEMAV_NOTTOPLEVEL, "element nie jest zadeklarowany na najwyższym poziomie schematu"},
        {XML_SCHEMAV_MISSING, "brakuje wymaganego elementu"},
        {XML_SCHEMAV_WRONGELEM, "element nie jest dozwolony w tym miejscu"},
        {XML_SCHEMAV_NOTYPE, "element nie ma w schemacie definicji typu"},
        {XML_SCHEMAV_NOROLLBACK, "treść elementu nie pasuje do modelu treści"},
        {XML_SCHEMAV_ISABSTRACT, "element albo typ jest abstrakcyjny i nie może być użyty bezpośrednio"},
        {XML_SCHEMAV_NOTEMPTY, "element musi być pusty"},
        {XML_SCHEMAV_ELEMCONT, "element nie może zawierać elementów podrzędnych"},
        {XML_SCHEMAV_HAVEDEFAULT, "element ma wartość domyślną, która nie pasuje do jego treści"},
        {XML_SCHEMAV_NOTNILLABLE, "element nie może być oznaczony jako pusty (xsi:nil)"},
        {XML_SCHEMAV_EXTRACONTENT, "element ma nadmiarową treść"},
        {XML_SCHEMAV_INVALIDATTR, "niedozwolony atrybut"},
        {XML_SCHEMAV_INVALIDELEM, "niedozwolony element"},
        {XML_SCHEMAV_NOTDETERMINIST, "model treści w schemacie nie jest jednoznaczny"},
        {XML_SCHEMAV_CONSTRUCT, "nie udało się zbudować modelu treści ze schematu"},
        {XML_SCHEMAV_NOTSIMPLE, "element ma typ złożony, a oczekiwano typu prostego"},
        {XML_SCHEMAV_ATTRUNKNOWN, "nieznany atrybut"},
        {XML_SCHEMAV_ATTRINVALID, "niepoprawny atrybut"},
        {XML_SCHEMAV_VALUE, "niepoprawna wartość"},
        {XML_SCHEMAV_FACET, "wartość narusza ograniczenie typu ze schematu"},
        {XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1, "wartość nie pasuje do typu określonego w schemacie"},
        {XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_2, "wartość nie pasuje do typu listy określonego w schemacie"},
        {XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_3, "wartość nie pasuje do żadnego z typów składowych unii"},
        {XML_SCHEMAV_CVC_TYPE_3_1_1, "element typu prostego może mieć tylko atrybuty xsi:type, xsi:nil, xsi:schemaLocation i xsi:noNamespaceSchemaLocation"},
        {XML_SCHEMAV_CVC_TYPE_3_1_2, "element typu prostego nie może zawierać elementów podrzędnych"},
        {XML_SCHEMAV_CVC_FACET_VALID, "wartość nie spełnia ograniczeń typu ze schematu"},
        {XML_SCHEMAV_CVC_LENGTH_VALID, "długość wartości różni się od wymaganej"},
        {XML_SCHEMAV_CVC_MINLENGTH_VALID, "wartość jest krótsza niż wymaga schemat"},
        {XML_SCHEMAV_CVC_MAXLENGTH_VALID, "wartość jest dłuższa niż pozwala schemat"},
        {XML_SCHEMAV_CVC_MININCLUSIVE_VALID, "wartość {1} jest mniejsza niż dopuszczalne minimum {2}"},
        {XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID, "wartość {1} jest większa niż dopuszczalne maksimum {2}"},
        {XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID, "wartość {1} musi być większa niż {2}"},
        {XML_SCHEMAV_CVC_MAXEXCLUSIVE_VALID, "wartość {1} musi być mniejsza niż {2}"},
        {XML_SCHEMAV_CVC_TOTALDIGITS_VALID, "wartość {1} ma za dużo cyfr; dozwolone najwyżej {2} (łącznie przed i po kropce)"},
        {XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID, "wartość {1} ma za dużo cyfr po kropce dziesiętnej; dozwolone najwyżej {2}"},
        {XML_SCHEMAV_CVC_PATTERN_VALID, "wartość {1} nie pasuje do wzorca {2}"},
        {XML_SCHEMAV_CVC_ENUMERATION_VALID, "wartość {1} nie należy do wartości dozwolonych przez schemat"},
        {XML_SCHEMAV_CVC_COMPLEX_TYPE_2_1, "element musi być pusty (bez tekstu i elementów podrzędnych)"},
        {XML_SCHEMAV_CVC_COMPLEX_TYPE_2_2, "element może zawierać tylko tekst, bez elementów podrzędnych"},
        {XML_SCHEMAV_CVC_COMPLEX_TYPE_2_3, "element może zawierać tylko elementy podrzędne, bez tekstu"},
        {XML_SCHEMAV_CVC_COMPLEX_TYPE_2_4, "elementy podrzędne nie pasują do modelu treści ze schematu"},
        {XML_SCHEMAV_CVC_ELT_1, "schemat nie deklaruje takiego elementu głównego (sprawdź nazwę i przestrzeń nazw dokumentu)"},
        {XML_SCHEMAV_CVC_ELT_2, "element jest abstrakcyjny; w dokumencie musi stać element z jego grupy podstawień"},
        {XML_SCHEMAV_CVC_ELT_3_1, "atrybut xsi:nil jest niedozwolony, bo element nie może być pusty (nie jest nillable)"},
        {XML_SCHEMAV_CVC_ELT_3_2_1, "element oznaczony xsi:nil=\"true\" musi być pusty"},
        {XML_SCHEMAV_CVC_ELT_3_2_2, "element oznaczony xsi:nil=\"true\" nie może mieć wartości stałej"},
        {XML_SCHEMAV_CVC_ELT_4_1, "wartość atrybutu xsi:type nie jest poprawną nazwą typu"},
        {XML_SCHEMAV_CVC_ELT_4_2, "typ wskazany w xsi:type nie istnieje w schemacie"},
        {XML_SCHEMAV_CVC_ELT_4_3, "typ wskazany w xsi:type nie wywodzi się z typu elementu"},
        {XML_SCHEMAV_CVC_ELT_5_1_1, "wartość domyślna elementu nie pasuje do jego typu"},
        {XML_SCHEMAV_CVC_ELT_5_1_2, "wartość domyślna elementu nie pasuje do jego typu"},
        {XML_SCHEMAV_CVC_ELT_5_2_1, "element z wartością stałą nie może zawierać elementów podrzędnych"},
        {XML_SCHEMAV_CVC_ELT_5_2_2_1, "element z wartością stałą nie może zawierać elementów podrzędnych"},
        {XML_SCHEMAV_CVC_ELT_5_2_2_2_1, "treść elementu różni się od wartości stałej wymaganej przez schemat"},
        {XML_SCHEMAV_CVC_ELT_5_2_2_2_2, "treść elementu różni się od wartości stałej wymaganej przez schemat"},
        {XML_SCHEMAV_CVC_ELT_6, "element narusza ograniczenie tożsamości (unique, key albo keyref)"},
        {XML_SCHEMAV_CVC_ELT_7, "element narusza ograniczenie tożsamości (unique, key albo keyref)"},
        {XML_SCHEMAV_CVC_ATTRIBUTE_1, "atrybut nie ma deklaracji w schemacie"},
        {XML_SCHEMAV_CVC_ATTRIBUTE_2, "atrybut nie ma w schemacie definicji typu"},
        {XML_SCHEMAV_CVC_ATTRIBUTE_3, "wartość atrybutu nie pasuje do jego typu"},
        {XML_SCHEMAV_CVC_ATTRIBUTE_4, "wartość atrybutu różni się od wartości stałej wymaganej przez schemat"},
        {XML_SCHEMAV_CVC_COMPLEX_TYPE_3_1, "wartość atrybutu różni się od wartości stałej wymaganej przez schemat"},
        {XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1, "atrybut {1} jest w tym elemencie niedozwolony"},
        {XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2, "atrybut {1} jest w tym elemencie niedozwolony"},
        {XML_SCHEMAV_CVC_COMPLEX_TYPE_4, "brakuje wymaganego atrybutu {1}"},
        {XML_SCHEMAV_CVC_COMPLEX_TYPE_5_1, "element ma więcej niż jeden atrybut typu ID"},
        {XML_SCHEMAV_CVC_COMPLEX_TYPE_5_2, "element ma więcej niż jeden atrybut typu ID"},
        {XML_SCHEMAV_ELEMENT_CONTENT, "elementy podrzędne nie pasują do modelu treści ze schematu"},
        {XML_SCHEMAV_DOCUMENT_ELEMENT_MISSING, "dokument nie ma elementu głównego"},
        {XML_SCHEMAV_CVC_COMPLEX_TYPE_1, "treść elementu nie pasuje do jego typu złożonego"},
        {XML_SCHEMAV_CVC_AU, "wartość atrybutu różni się od wartości stałej wymaganej przez schemat"},
        {XML_SCHEMAV_CVC_TYPE_1, "nie znaleziono w schemacie definicji typu elementu"},
        {XML_SCHEMAV_CVC_TYPE_2, "typ elementu jest abstrakcyjny i nie może być użyty bezpośrednio"},
        {XML_SCHEMAV_CVC_IDC, "naruszone ograniczenie tożsamości (unique, key albo keyref)"},
        {XML_SCHEMAV_CVC_WILDCARD, "element nie pasuje do symbolu wieloznacznego (xs:any) ze schematu"},
        {XML_SCHEMAV_MISC, "dokument nie spełnia wymagań schematu"},
    };
    return texts;
}

// Tries a builder for the code first, since that can use the values and libxml2's text. Leaving
// the switch by break means that no builder could help, and the fixed wording is taken. A code
// without a wording gives an empty text, which travels up to the caller of Libxml2Reason.
std::string ValiditySentence(Context& context) {
    const EngineError& e = context.error;
    const int code = e.code;
    // Index 0 is a filler, so that {1} is found at index 1. An empty str1 must stay empty and not
    // become a pair of quotes, because the check for missing values below tests for emptiness.
    const std::vector<std::string> values = {"", e.str1.empty() ? "" : Quoted(e.str1), Cut(e.str2), Cut(e.str3)};
    switch (code) {
        case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1:
        case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_2:
        case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_3:
        case XML_SCHEMAV_CVC_ATTRIBUTE_3:
            // SimpleValue can only take apart a text with this phrase; for any other text under
            // these codes the fixed wording is used.
            if (Contains(context.subject.body, "is not a valid value of")) return SimpleValue(context);
            break;
        case XML_SCHEMAV_CVC_ENUMERATION_VALID:
            return Enumeration(context);
        case XML_SCHEMAV_CVC_LENGTH_VALID:
        case XML_SCHEMAV_CVC_MINLENGTH_VALID:
        case XML_SCHEMAV_CVC_MAXLENGTH_VALID: {
            const std::string sentence = Length(context, code);
            if (!sentence.empty()) return sentence;
            break;
        }
        case XML_SCHEMAV_CVC_PATTERN_VALID:
            // Without the expression there is nothing to put into words. The break then leads to
            // the fixed wording and its check for missing values.
            if (!e.str2.empty()) {
                // In words where they can be told; the expression itself
                // only where they cannot.
                const std::string words = PatternInWords(e.str2);
                const std::string sentence = words.empty()
                                                 ? "wartość " + Quoted(e.str1) + " nie pasuje do wzorca " + Cut(e.str2)
                                                 : "wartość " + Quoted(e.str1) + " nie ma wymaganej postaci: " + words;
                // Here the hint gets the expression along with the value; SimpleValue has only the
                // value to give.
                return WithHint(sentence, ValueHint(e.str1, e.str2));
            }
            break;
        case XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID:
            // Zero is a valid limit: a type may allow no digits after the point at all. Number
            // gives -1 for what it cannot read, so the comparison has to include 0.
            if (Number(e.str2) >= 0) {
                const long long n = Number(e.str2);
                return "wartość " + Quoted(e.str1) + " ma za dużo cyfr po kropce dziesiętnej; dozwolone najwyżej " +
                       Count(n, "cyfra", "cyfry", "cyfr") + " po kropce";
            }
            break;
        case XML_SCHEMAV_CVC_TOTALDIGITS_VALID:
            // The count needs the right Polish plural (1 cyfra, 2 cyfry, 5 cyfr), which a template
            // with {2} cannot give. If the limit cannot be read as a number, the template is used
            // after all.
            if (Number(e.str2) >= 0)
                return "wartość " + Quoted(e.str1) + " ma za dużo cyfr; dozwolone najwyżej " +
                       Count(Number(e.str2), "cyfra", "cyfry", "cyfr") + " łącznie (przed kropką i po niej)";
            break;
        case XML_SCHEMAV_ELEMENT_CONTENT:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_1:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_2:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_3:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_4: {
            const std::string sentence = ContentModel(context);
            if (!sentence.empty()) return sentence;
            break;
        }
        case XML_SCHEMAV_CVC_IDC:
        case XML_SCHEMAV_CVC_ELT_6:
        case XML_SCHEMAV_CVC_ELT_7:
            return IdentityConstraint(context);
        case XML_SCHEMAV_CVC_ELT_5_2_2_2_1:
        case XML_SCHEMAV_CVC_ELT_5_2_2_2_2:
        case XML_SCHEMAV_CVC_AU:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_1:
        case XML_SCHEMAV_CVC_ATTRIBUTE_4:
            // The comparison makes sense only with both values; with one of them missing the
            // sentence would quote nothing. The fixed wordings for these codes name no value and
            // serve then.
            if (!e.str1.empty() && !e.str2.empty())
                return "wartość " + Quoted(e.str1) + " różni się od wartości stałej " + Quoted(e.str2) +
                       " wymaganej przez schemat";
            break;
        case XML_SCHEMAV_CVC_ELT_1:
            // Returned at once, so this code's entry in the table, which does not name the
            // element, is not reached from here.
            return "schemat nie deklaruje elementu głównego " + context.who +
                   " (sprawdź nazwę elementu i przestrzeń nazw dokumentu)";
        default:
            break;
    }
    const auto text = ValidityTexts().find(code);
    if (text == ValidityTexts().end()) return "";
    const std::string pattern = text->second;
    // A wording that names a value the error did not carry is dropped.
    for (int i = 1; i <= 3; ++i)
        if (pattern.find("{" + std::to_string(i) + "}") != std::string::npos && values[static_cast<std::size_t>(i)].empty()) {
            // These three wordings stay correct without the attribute's name, so just the
            // placeholder and the space before it go: "brakuje wymaganego atrybutu {1}" becomes
            // "brakuje wymaganego atrybutu". All three contain the space; a new wording without it
            // would make find return npos and erase throw.
            if (code == XML_SCHEMAV_CVC_COMPLEX_TYPE_4 || code == XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1 ||
                code == XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2) {
                std::string bare = pattern;
                bare.erase(bare.find(" {1}"), 4);
                return bare;
            }
            // at() throws when the key is absent, so the entry for the facet code must stay in the
            // table. It has no placeholders and can therefore stand in for a wording that lacks a
            // value.
            return ValidityTexts().at(XML_SCHEMAV_CVC_FACET_VALID);
        }
    std::vector<std::string> filled = values;
    // For these codes {1} is a name and not a value, so the quoted text is replaced by the name as
    // the document writes it. The check above has made sure that it is not empty.
    if (code == XML_SCHEMAV_CVC_COMPLEX_TYPE_4 || code == XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1 ||
        code == XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2)
        filled[1] = context.names.Written(e.str1);
    return Fill(pattern, filled, e.int1);
}

// The order of the steps matters: the message is split, Names is taught, who is settled, and only
// then is the sentence built, as the builders read all three. The attribute and the place are put
// around the finished sentence at the end.
std::string SchemaValidity(const EngineError& e) {
    Context context{e, Split(e.message), {}, {}};
    // A pair such as "{ns}K_19" and "tns:K_19" shows which prefix the document uses for the
    // namespace. Both halves are needed, so nothing is taught when either is empty.
    if (!context.subject.element.empty() && !e.element.empty()) context.names.Learn(context.subject.element, e.element);
    // The error's own element is preferred, as it is already in the document's spelling; libxml2's
    // form in braces has to go through Names.
    context.who = !e.element.empty() ? e.element : context.names.Written(context.subject.element);
    std::string sentence = ValiditySentence(context);
    // Tested before anything is added. With an attribute or a place around it the text would no
    // longer be empty, and the caller could not tell that there is no wording.
    if (sentence.empty()) return "";
    // The wordings of the two codes left out already speak of the attribute, so the prefix would
    // name it twice. For a bad value in attribute b the sentence begins "atrybut b: wartość".
    const bool aboutAttribute = !context.subject.attribute.empty() && e.code != XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1 &&
                                e.code != XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2;
    if (aboutAttribute) sentence = "atrybut " + context.names.Written(context.subject.attribute) + ": " + sentence;
    // The error is const, so an element known only from the message is filled into a copy for
    // Located; the other fields go along unchanged.
    EngineError located = e;
    if (located.element.empty()) located.element = context.who;
    return Located(located, sentence);
}

// ---------------------------------------------------------------------------
// The schema compiler (XML_SCHEMAP_*). The user cannot fix these in the
// document: they say what is wrong with the schema and where.

const std::unordered_map<int, const char*>& SchemaTexts() {
    // The placeholders work as in ValidityTexts, but only {1} is used. It must have a space
    // directly before it, since SchemaParser cuts out both when no value is known. Being in this
    // table is also what makes Libxml2Reason treat a code as a schema error, so a parser code
    // entered here would never reach Parser; a schema code left out falls through to Parser and
    // gets no wording.
    static const std::unordered_map<int, const char*> texts = {
        {XML_SCHEMAP_PREFIX_UNDEFINED, "przedrostek przestrzeni nazw nie jest zadeklarowany"},
        {XML_SCHEMAP_ATTRFORMDEFAULT_VALUE, "niepoprawna wartość atrybutu attributeFormDefault"},
        {XML_SCHEMAP_ATTRGRP_NONAME_NOREF, "grupa atrybutów nie ma ani nazwy (name), ani odwołania (ref)"},
        {XML_SCHEMAP_ATTR_NONAME_NOREF, "deklaracja atrybutu nie ma ani nazwy (name), ani odwołania (ref)"},
        {XML_SCHEMAP_COMPLEXTYPE_NONAME_NOREF, "typ złożony nie ma ani nazwy, ani odwołania"},
        {XML_SCHEMAP_ELEMFORMDEFAULT_VALUE, "niepoprawna wartość atrybutu elementFormDefault"},
        {XML_SCHEMAP_ELEM_NONAME_NOREF, "deklaracja elementu nie ma ani nazwy (name), ani odwołania (ref)"},
        {XML_SCHEMAP_EXTENSION_NO_BASE, "rozszerzenie (xs:extension) nie wskazuje typu bazowego"},
        {XML_SCHEMAP_FACET_NO_VALUE, "ograniczenie typu nie ma wartości"},
        {XML_SCHEMAP_FAILED_BUILD_IMPORT, "nie udało się zbudować schematu importowanego"},
        {XML_SCHEMAP_GROUP_NONAME_NOREF, "grupa nie ma ani nazwy, ani odwołania"},
        {XML_SCHEMAP_IMPORT_NAMESPACE_NOT_URI, "przestrzeń nazw importu nie jest adresem URI"},
        {XML_SCHEMAP_IMPORT_REDEFINE_NSNAME, "import ponownie definiuje przestrzeń nazw"},
        {XML_SCHEMAP_IMPORT_SCHEMA_NOT_URI, "położenie importowanego schematu nie jest adresem URI"},
        {XML_SCHEMAP_INVALID_BOOLEAN, "niepoprawna wartość logiczna (dozwolone: true, false, 1, 0)"},
        {XML_SCHEMAP_INVALID_ENUM, "niepoprawna wartość wyliczenia"},
        {XML_SCHEMAP_INVALID_FACET, "niepoprawne ograniczenie typu"},
        {XML_SCHEMAP_INVALID_FACET_VALUE, "niepoprawna wartość ograniczenia typu"},
        {XML_SCHEMAP_INVALID_MAXOCCURS, "niepoprawna wartość maxOccurs"},
        {XML_SCHEMAP_INVALID_MINOCCURS, "niepoprawna wartość minOccurs"},
        {XML_SCHEMAP_INVALID_REF_AND_SUBTYPE, "deklaracja z odwołaniem (ref) nie może mieć własnej definicji"},
        {XML_SCHEMAP_INVALID_WHITE_SPACE, "niepoprawna wartość whiteSpace"},
        {XML_SCHEMAP_NOATTR_NOREF, "atrybut nie ma ani nazwy, ani odwołania"},
        {XML_SCHEMAP_NOTATION_NO_NAME, "notacja nie ma nazwy"},
        {XML_SCHEMAP_NOTYPE_NOREF, "deklaracja nie ma ani typu, ani odwołania"},
        {XML_SCHEMAP_REF_AND_SUBTYPE, "deklaracja z odwołaniem (ref) nie może mieć własnej definicji"},
        {XML_SCHEMAP_RESTRICTION_NONAME_NOREF, "ograniczenie (xs:restriction) nie wskazuje typu bazowego"},
        {XML_SCHEMAP_SIMPLETYPE_NONAME, "globalny typ prosty nie ma nazwy"},
        {XML_SCHEMAP_TYPE_AND_SUBTYPE, "deklaracja ma jednocześnie atrybut type i własną definicję typu"},
        {XML_SCHEMAP_UNKNOWN_ALL_CHILD, "niedozwolony element wewnątrz xs:all"},
        {XML_SCHEMAP_UNKNOWN_ANYATTRIBUTE_CHILD, "niedozwolony element wewnątrz xs:anyAttribute"},
        {XML_SCHEMAP_UNKNOWN_ATTR_CHILD, "niedozwolony element wewnątrz xs:attribute"},
        {XML_SCHEMAP_UNKNOWN_ATTRGRP_CHILD, "niedozwolony element wewnątrz xs:attributeGroup"},
        {XML_SCHEMAP_UNKNOWN_ATTRIBUTE_GROUP, "nieznana grupa atrybutów"},
        {XML_SCHEMAP_UNKNOWN_BASE_TYPE, "nieznany typ bazowy"},
        {XML_SCHEMAP_UNKNOWN_CHOICE_CHILD, "niedozwolony element wewnątrz xs:choice"},
        {XML_SCHEMAP_UNKNOWN_COMPLEXCONTENT_CHILD, "niedozwolony element wewnątrz xs:complexContent"},
        {XML_SCHEMAP_UNKNOWN_COMPLEXTYPE_CHILD, "niedozwolony element wewnątrz xs:complexType"},
        {XML_SCHEMAP_UNKNOWN_ELEM_CHILD, "niedozwolony element wewnątrz xs:element"},
        {XML_SCHEMAP_UNKNOWN_EXTENSION_CHILD, "niedozwolony element wewnątrz xs:extension"},
        {XML_SCHEMAP_UNKNOWN_FACET_CHILD, "niedozwolony element wewnątrz ograniczenia typu"},
        {XML_SCHEMAP_UNKNOWN_FACET_TYPE, "nieznany rodzaj ograniczenia typu"},
        {XML_SCHEMAP_UNKNOWN_GROUP_CHILD, "niedozwolony element wewnątrz xs:group"},
        {XML_SCHEMAP_UNKNOWN_IMPORT_CHILD, "niedozwolony element wewnątrz xs:import"},
        {XML_SCHEMAP_UNKNOWN_LIST_CHILD, "niedozwolony element wewnątrz xs:list"},
        {XML_SCHEMAP_UNKNOWN_NOTATION_CHILD, "niedozwolony element wewnątrz xs:notation"},
        {XML_SCHEMAP_UNKNOWN_PROCESSCONTENT_CHILD, "niepoprawna wartość processContents"},
        {XML_SCHEMAP_UNKNOWN_REF, "odwołanie do nieznanej deklaracji"},
        {XML_SCHEMAP_UNKNOWN_RESTRICTION_CHILD, "niedozwolony element wewnątrz xs:restriction"},
        {XML_SCHEMAP_UNKNOWN_SCHEMAS_CHILD, "niedozwolony element wewnątrz xs:schema"},
        {XML_SCHEMAP_UNKNOWN_SEQUENCE_CHILD, "niedozwolony element wewnątrz xs:sequence"},
        {XML_SCHEMAP_UNKNOWN_SIMPLECONTENT_CHILD, "niedozwolony element wewnątrz xs:simpleContent"},
        {XML_SCHEMAP_UNKNOWN_SIMPLETYPE_CHILD, "niedozwolony element wewnątrz xs:simpleType"},
        {XML_SCHEMAP_UNKNOWN_TYPE, "nieznany typ"},
        {XML_SCHEMAP_UNKNOWN_UNION_CHILD, "niedozwolony element wewnątrz xs:union"},
        {XML_SCHEMAP_ELEM_DEFAULT_FIXED, "element nie może mieć jednocześnie wartości domyślnej (default) i stałej (fixed)"},
        {XML_SCHEMAP_REGEXP_INVALID, "wzorzec {1} nie jest poprawnym wyrażeniem regularnym"},
        {XML_SCHEMAP_FAILED_LOAD, "nie udało się wczytać schematu {1}"},
        {XML_SCHEMAP_NOTHING_TO_PARSE, "nie podano schematu do wczytania"},
        {XML_SCHEMAP_NOROOT, "schemat nie ma elementu głównego"},
        {XML_SCHEMAP_REDEFINED_GROUP, "grupa o tej nazwie jest już zdefiniowana"},
        {XML_SCHEMAP_REDEFINED_TYPE, "ta sama nazwa jest zdefiniowana w schemacie więcej niż raz"},
        {XML_SCHEMAP_REDEFINED_ELEMENT, "element o tej nazwie jest już zadeklarowany"},
        {XML_SCHEMAP_REDEFINED_ATTRGROUP, "grupa atrybutów o tej nazwie jest już zdefiniowana"},
        {XML_SCHEMAP_REDEFINED_ATTR, "atrybut o tej nazwie jest już zadeklarowany"},
        {XML_SCHEMAP_REDEFINED_NOTATION, "notacja o tej nazwie jest już zadeklarowana"},
        {XML_SCHEMAP_FAILED_PARSE, "nie udało się odczytać schematu {1} (to nie jest poprawny XML)"},
        {XML_SCHEMAP_UNKNOWN_PREFIX, "nieznany przedrostek przestrzeni nazw"},
        {XML_SCHEMAP_DEF_AND_PREFIX, "domyślna przestrzeń nazw i przedrostek kolidują ze sobą"},
        {XML_SCHEMAP_UNKNOWN_INCLUDE_CHILD, "niedozwolony element wewnątrz xs:include"},
        {XML_SCHEMAP_INCLUDE_SCHEMA_NOT_URI, "położenie dołączanego schematu nie jest adresem URI"},
        {XML_SCHEMAP_INCLUDE_SCHEMA_NO_URI, "xs:include nie podaje położenia schematu (schemaLocation)"},
        {XML_SCHEMAP_NOT_SCHEMA, "dokument {1} nie jest schematem XSD"},
        {XML_SCHEMAP_UNKNOWN_MEMBER_TYPE, "nieznany typ składowy unii"},
        {XML_SCHEMAP_INVALID_ATTR_USE, "niepoprawna wartość atrybutu use"},
        {XML_SCHEMAP_RECURSIVE, "definicja odwołuje się sama do siebie (rekurencja)"},
        {XML_SCHEMAP_SUPERNUMEROUS_LIST_ITEM_TYPE, "lista ma jednocześnie itemType i własny typ elementów"},
        {XML_SCHEMAP_INVALID_ATTR_COMBINATION, "niedozwolone połączenie atrybutów"},
        {XML_SCHEMAP_INVALID_ATTR_INLINE_COMBINATION, "niedozwolone połączenie atrybutu z własną definicją"},
        {XML_SCHEMAP_MISSING_SIMPLETYPE_CHILD, "brakuje definicji typu prostego"},
        {XML_SCHEMAP_INVALID_ATTR_NAME, "niepoprawna nazwa atrybutu"},
        {XML_SCHEMAP_REF_AND_CONTENT, "deklaracja z odwołaniem (ref) nie może mieć treści"},
        {XML_SCHEMAP_CT_PROPS_CORRECT_1, "typ złożony ma niepoprawną definicję (ct-props-correct.1)"},
        {XML_SCHEMAP_CT_PROPS_CORRECT_2, "typ złożony z treścią prostą musi wywodzić się z typu prostego (ct-props-correct.2)"},
        {XML_SCHEMAP_CT_PROPS_CORRECT_3, "typ złożony wywodzi się pośrednio sam z siebie (ct-props-correct.3)"},
        {XML_SCHEMAP_CT_PROPS_CORRECT_4, "typ złożony ma dwa atrybuty o tej samej nazwie (ct-props-correct.4)"},
        {XML_SCHEMAP_CT_PROPS_CORRECT_5, "typ złożony ma więcej niż jeden atrybut typu ID (ct-props-correct.5)"},
        {XML_SCHEMAP_DERIVATION_OK_RESTRICTION_1, "ograniczenie typu złożonego jest niedozwolone przez typ bazowy (derivation-ok-restriction.1)"},
        {XML_SCHEMAP_DERIVATION_OK_RESTRICTION_2_1_1, "atrybut ograniczenia nie zgadza się z atrybutem typu bazowego (derivation-ok-restriction.2.1.1)"},
        {XML_SCHEMAP_DERIVATION_OK_RESTRICTION_2_1_2, "typ atrybutu ograniczenia nie wywodzi się z typu atrybutu bazowego (derivation-ok-restriction.2.1.2)"},
        {XML_SCHEMAP_DERIVATION_OK_RESTRICTION_2_2, "atrybut ograniczenia nie istnieje w typie bazowym (derivation-ok-restriction.2.2)"},
        {XML_SCHEMAP_DERIVATION_OK_RESTRICTION_3, "ograniczenie pomija atrybut wymagany w typie bazowym (derivation-ok-restriction.3)"},
        {XML_SCHEMAP_WILDCARD_INVALID_NS_MEMBER, "niepoprawna przestrzeń nazw w symbolu wieloznacznym"},
        {XML_SCHEMAP_INTERSECTION_NOT_EXPRESSIBLE, "części wspólnej symboli wieloznacznych nie da się wyrazić"},
        {XML_SCHEMAP_UNION_NOT_EXPRESSIBLE, "sumy symboli wieloznacznych nie da się wyrazić"},
        {XML_SCHEMAP_SRC_IMPORT_3_1, "przestrzeń nazw importu różni się od przestrzeni docelowej importowanego schematu (src-import.3.1)"},
        {XML_SCHEMAP_SRC_IMPORT_3_2, "importowany schemat bez przestrzeni nazw ma przestrzeń docelową (src-import.3.2)"},
        {XML_SCHEMAP_DERIVATION_OK_RESTRICTION_4_1, "ograniczenie ma symbol wieloznaczny atrybutów, którego nie ma typ bazowy (derivation-ok-restriction.4.1)"},
        {XML_SCHEMAP_DERIVATION_OK_RESTRICTION_4_2, "symbol wieloznaczny atrybutów nie jest podzbiorem bazowego (derivation-ok-restriction.4.2)"},
        {XML_SCHEMAP_DERIVATION_OK_RESTRICTION_4_3, "symbol wieloznaczny atrybutów jest luźniejszy niż bazowy (derivation-ok-restriction.4.3)"},
        {XML_SCHEMAP_COS_CT_EXTENDS_1_3, "rozszerzenie typu złożonego zmienia symbol wieloznaczny atrybutów (cos-ct-extends.1.3)"},
        {XML_SCHEMAP_SRC_SIMPLE_TYPE_1, "typ prosty musi mieć dokładnie jedno z: restriction, list, union (src-simple-type.1)"},
        {XML_SCHEMAP_SRC_SIMPLE_TYPE_2, "ograniczenie typu prostego ma jednocześnie base i własny typ (src-simple-type.2)"},
        {XML_SCHEMAP_SRC_SIMPLE_TYPE_3, "lista ma jednocześnie itemType i własny typ (src-simple-type.3)"},
        {XML_SCHEMAP_SRC_SIMPLE_TYPE_4, "unia nie ma typów składowych (src-simple-type.4)"},
        {XML_SCHEMAP_SRC_RESOLVE, "odwołanie nie wskazuje żadnej definicji ze schematu (src-resolve)"},
        {XML_SCHEMAP_SRC_RESTRICTION_BASE_OR_SIMPLETYPE, "ograniczenie musi mieć albo atrybut base, albo własny typ prosty"},
        {XML_SCHEMAP_SRC_LIST_ITEMTYPE_OR_SIMPLETYPE, "lista musi mieć albo itemType, albo własny typ prosty"},
        {XML_SCHEMAP_SRC_UNION_MEMBERTYPES_OR_SIMPLETYPES, "unia musi mieć memberTypes albo własne typy proste"},
        {XML_SCHEMAP_ST_PROPS_CORRECT_1, "typ prosty ma niepoprawną definicję (st-props-correct.1)"},
        {XML_SCHEMAP_ST_PROPS_CORRECT_2, "typ prosty wywodzi się pośrednio sam z siebie (st-props-correct.2)"},
        {XML_SCHEMAP_ST_PROPS_CORRECT_3, "typ bazowy nie pozwala na takie wyprowadzenie (final) (st-props-correct.3)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_1_1, "typ bazowy ograniczenia musi być typem prostym atomowym (cos-st-restricts.1.1)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_1_2, "typ bazowy nie pozwala na ograniczenie (cos-st-restricts.1.2)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_1_3_1, "ograniczenie typu używa niedozwolonego ograniczenia (cos-st-restricts.1.3.1)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_1_3_2, "ograniczenie typu używa niedozwolonego ograniczenia (cos-st-restricts.1.3.2)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_2_1, "typ elementów listy musi być atomowy albo unią typów atomowych (cos-st-restricts.2.1)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_2_3_1_1, "typ elementów listy nie pozwala na listę (cos-st-restricts.2.3.1.1)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_2_3_1_2, "niedozwolone ograniczenie listy (cos-st-restricts.2.3.1.2)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_2_3_2_1, "typ bazowy listy nie pozwala na ograniczenie (cos-st-restricts.2.3.2.1)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_2_3_2_2, "typ elementów listy musi wywodzić się z typu bazowego (cos-st-restricts.2.3.2.2)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_2_3_2_3, "niedozwolone ograniczenie listy (cos-st-restricts.2.3.2.3)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_2_3_2_4, "niedozwolone ograniczenie listy (cos-st-restricts.2.3.2.4)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_2_3_2_5, "niedozwolone ograniczenie listy (cos-st-restricts.2.3.2.5)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_3_1, "typy składowe unii muszą być typami prostymi (cos-st-restricts.3.1)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_3_3_1, "typ składowy nie pozwala na unię (cos-st-restricts.3.3.1)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_3_3_1_2, "niedozwolone ograniczenie unii (cos-st-restricts.3.3.1.2)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_3_3_2_2, "typ bazowy unii nie pozwala na ograniczenie (cos-st-restricts.3.3.2.2)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_3_3_2_1, "niedozwolone ograniczenie unii (cos-st-restricts.3.3.2.1)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_3_3_2_3, "typy składowe ograniczenia unii muszą wywodzić się z bazowych (cos-st-restricts.3.3.2.3)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_3_3_2_4, "niedozwolone ograniczenie unii (cos-st-restricts.3.3.2.4)"},
        {XML_SCHEMAP_COS_ST_RESTRICTS_3_3_2_5, "niedozwolone ograniczenie unii (cos-st-restricts.3.3.2.5)"},
        {XML_SCHEMAP_COS_ST_DERIVED_OK_2_1, "typ nie wywodzi się z wymaganego typu (cos-st-derived-ok.2.1)"},
        {XML_SCHEMAP_COS_ST_DERIVED_OK_2_2, "typ nie wywodzi się z wymaganego typu (cos-st-derived-ok.2.2)"},
        {XML_SCHEMAP_S4S_ELEM_NOT_ALLOWED, "niedozwolony element w schemacie"},
        {XML_SCHEMAP_S4S_ELEM_MISSING, "brakuje wymaganego elementu schematu"},
        {XML_SCHEMAP_S4S_ATTR_NOT_ALLOWED, "niedozwolony atrybut w schemacie"},
        {XML_SCHEMAP_S4S_ATTR_MISSING, "brakuje wymaganego atrybutu w schemacie"},
        {XML_SCHEMAP_S4S_ATTR_INVALID_VALUE, "niepoprawna wartość atrybutu w schemacie"},
        {XML_SCHEMAP_SRC_ELEMENT_1, "element nie może mieć jednocześnie default i fixed (src-element.1)"},
        {XML_SCHEMAP_SRC_ELEMENT_2_1, "lokalny element musi mieć albo name, albo ref (src-element.2.1)"},
        {XML_SCHEMAP_SRC_ELEMENT_2_2, "element z odwołaniem (ref) może mieć tylko minOccurs, maxOccurs i id (src-element.2.2)"},
        {XML_SCHEMAP_SRC_ELEMENT_3, "element nie może mieć jednocześnie atrybutu type i własnego typu (src-element.3)"},
        {XML_SCHEMAP_P_PROPS_CORRECT_1, "niepoprawne minOccurs lub maxOccurs (p-props-correct.1)"},
        {XML_SCHEMAP_P_PROPS_CORRECT_2_1, "minOccurs jest większe niż maxOccurs (p-props-correct.2.1)"},
        {XML_SCHEMAP_P_PROPS_CORRECT_2_2, "maxOccurs musi być co najmniej 1 (p-props-correct.2.2)"},
        {XML_SCHEMAP_E_PROPS_CORRECT_2, "wartość domyślna lub stała elementu nie pasuje do jego typu (e-props-correct.2)"},
        {XML_SCHEMAP_E_PROPS_CORRECT_3, "typ elementu nie wywodzi się z typu głowy grupy podstawień (e-props-correct.3)"},
        {XML_SCHEMAP_E_PROPS_CORRECT_4, "typ elementu nie pasuje do grupy podstawień (e-props-correct.4)"},
        {XML_SCHEMAP_E_PROPS_CORRECT_5, "element typu ID nie może mieć wartości domyślnej ani stałej (e-props-correct.5)"},
        {XML_SCHEMAP_E_PROPS_CORRECT_6, "grupa podstawień tworzy cykl (e-props-correct.6)"},
        {XML_SCHEMAP_SRC_INCLUDE, "nie udało się dołączyć schematu {1} (xs:include)"},
        {XML_SCHEMAP_SRC_ATTRIBUTE_1, "atrybut nie może mieć jednocześnie default i fixed (src-attribute.1)"},
        {XML_SCHEMAP_SRC_ATTRIBUTE_2, "atrybut z wartością domyślną musi być opcjonalny (src-attribute.2)"},
        {XML_SCHEMAP_SRC_ATTRIBUTE_3_1, "lokalny atrybut musi mieć albo name, albo ref (src-attribute.3.1)"},
        {XML_SCHEMAP_SRC_ATTRIBUTE_3_2, "atrybut z odwołaniem (ref) nie może mieć form, type ani własnego typu (src-attribute.3.2)"},
        {XML_SCHEMAP_SRC_ATTRIBUTE_4, "atrybut nie może mieć jednocześnie atrybutu type i własnego typu (src-attribute.4)"},
        {XML_SCHEMAP_NO_XMLNS, "atrybut nie może nazywać się xmlns"},
        {XML_SCHEMAP_NO_XSI, "atrybut nie może należeć do przestrzeni nazw XMLSchema-instance"},
        {XML_SCHEMAP_COS_VALID_DEFAULT_1, "wartość domyślna nie pasuje do typu (cos-valid-default.1)"},
        {XML_SCHEMAP_COS_VALID_DEFAULT_2_1, "wartość domyślna wymaga typu z treścią prostą lub mieszaną (cos-valid-default.2.1)"},
        {XML_SCHEMAP_COS_VALID_DEFAULT_2_2_1, "wartość domyślna wymaga treści, która może być pusta (cos-valid-default.2.2.1)"},
        {XML_SCHEMAP_COS_VALID_DEFAULT_2_2_2, "wartość domyślna nie pasuje do typu (cos-valid-default.2.2.2)"},
        {XML_SCHEMAP_CVC_SIMPLE_TYPE, "wartość w schemacie nie pasuje do swojego typu"},
        {XML_SCHEMAP_COS_CT_EXTENDS_1_1, "typ bazowy nie pozwala na rozszerzenie (cos-ct-extends.1.1)"},
        {XML_SCHEMAP_SRC_IMPORT_1_1, "import nie może wskazywać przestrzeni docelowej tego samego schematu (src-import.1.1)"},
        {XML_SCHEMAP_SRC_IMPORT_1_2, "import bez przestrzeni nazw wymaga przestrzeni docelowej w schemacie (src-import.1.2)"},
        {XML_SCHEMAP_SRC_IMPORT_2, "importowany dokument nie jest schematem (src-import.2)"},
        {XML_SCHEMAP_SRC_IMPORT_2_1, "importowany dokument nie jest schematem (src-import.2.1)"},
        {XML_SCHEMAP_SRC_IMPORT_2_2, "przestrzeń docelowa importowanego schematu różni się od podanej w imporcie (src-import.2.2)"},
        {XML_SCHEMAP_SRC_ATTRIBUTE_GROUP_1, "grupa atrybutów ma niepoprawną treść (src-attribute_group.1)"},
        {XML_SCHEMAP_SRC_ATTRIBUTE_GROUP_2, "grupa atrybutów ma niepoprawną treść (src-attribute_group.2)"},
        {XML_SCHEMAP_SRC_ATTRIBUTE_GROUP_3, "grupa atrybutów odwołuje się sama do siebie (src-attribute_group.3)"},
        {XML_SCHEMAP_MG_PROPS_CORRECT_1, "grupa xs:all może zawierać tylko elementy (mg-props-correct.1)"},
        {XML_SCHEMAP_MG_PROPS_CORRECT_2, "grupa zawiera dwa elementy o tej samej nazwie i różnych typach (mg-props-correct.2)"},
        {XML_SCHEMAP_SRC_CT_1, "typ złożony z treścią złożoną musi wywodzić się z typu złożonego (src-ct.1)"},
        {XML_SCHEMAP_DERIVATION_OK_RESTRICTION_2_1_3, "atrybut ograniczenia ma inną wartość stałą niż w typie bazowym (derivation-ok-restriction.2.1.3)"},
        {XML_SCHEMAP_AU_PROPS_CORRECT_2, "wartość stała użycia atrybutu różni się od stałej deklaracji (au-props-correct.2)"},
        {XML_SCHEMAP_A_PROPS_CORRECT_2, "wartość domyślna lub stała atrybutu nie pasuje do jego typu (a-props-correct.2)"},
        {XML_SCHEMAP_C_PROPS_CORRECT, "ograniczenie keyref ma inną liczbę pól niż wskazany klucz (c-props-correct)"},
        {XML_SCHEMAP_SRC_REDEFINE, "niepoprawna redefinicja schematu (src-redefine)"},
        {XML_SCHEMAP_SRC_IMPORT, "nie udało się zaimportować schematu (src-import)"},
        {XML_SCHEMAP_WARN_SKIP_SCHEMA, "pominięto schemat {1}, bo ta przestrzeń nazw ma już schemat"},
        {XML_SCHEMAP_WARN_UNLOCATED_SCHEMA, "nie znaleziono schematu {1}; import pominięto"},
        {XML_SCHEMAP_WARN_ATTR_REDECL_PROH, "zakazany atrybut zadeklarowano ponownie; zakaz pominięto"},
        {XML_SCHEMAP_WARN_ATTR_POINTLESS_PROH, "zakaz atrybutu nie ma znaczenia i pominięto go"},
        {XML_SCHEMAP_NOT_DETERMINISTIC, "model treści nie jest jednoznaczny"},
        {XML_SCHEMAP_AG_PROPS_CORRECT, "grupa atrybutów ma dwa atrybuty o tej samej nazwie albo dwa typu ID (ag-props-correct)"},
        {XML_SCHEMAP_COS_CT_EXTENDS_1_2, "rozszerzenie musi zachować atrybuty typu bazowego (cos-ct-extends.1.2)"},
        {XML_SCHEMAP_AU_PROPS_CORRECT, "użycie atrybutu jest niepoprawne (au-props-correct)"},
        {XML_SCHEMAP_A_PROPS_CORRECT_3, "atrybut typu ID nie może mieć wartości domyślnej ani stałej (a-props-correct.3)"},
        {XML_SCHEMAP_COS_ALL_LIMITED, "grupa xs:all musi być całą treścią typu i mieć maxOccurs 1 (cos-all-limited)"},
    };
    return texts;
}

// "Element '{http://www.w3.org/2001/XMLSchema}element', attribute 'type'"
// -> "xs:element, atrybut type".
std::string SchemaComponent(const std::string& prefix) {
    // Compared as whole phrases, so "local complex type" and "complex type" do not get in each
    // other's way and the order is free. A kind that is not listed stays in English. The word
    // "element" matters beyond the text: the line that joins kind and name tests for it.
    static const std::pair<const char*, const char*> words[] = {
        {"local element decl.", "lokalna deklaracja elementu"},
        {"element decl.", "deklaracja elementu"},
        {"local attribute decl.", "lokalna deklaracja atrybutu"},
        {"attribute decl.", "deklaracja atrybutu"},
        {"attribute use", "użycie atrybutu"},
        {"attribute group def.", "grupa atrybutów"},
        {"model group def.", "grupa"},
        {"local complex type", "lokalny typ złożony"},
        {"complex type", "typ złożony"},
        {"local simple type", "lokalny typ prosty"},
        {"simple type", "typ prosty"},
        {"local union type", "lokalna unia"},
        {"union type", "unia"},
        {"local list type", "lokalna lista"},
        {"list type", "lista"},
        {"local atomic type", "lokalny typ atomowy"},
        {"atomic type", "typ atomowy"},
        {"attribute", "atrybut"},
        {"Element", "element"},
        {"particle", "cząstka"},
        {"notation decl.", "notacja"},
    };
    std::string out;
    std::size_t i = 0;
    // Each round takes the words up to the next quoted name and the name itself, then goes on
    // behind the closing quote. A quote without a partner ends the loop, and what was gathered so
    // far is returned.
    while (i < prefix.size()) {
        const std::size_t open = prefix.find('\'', i);
        if (open == std::string::npos) break;
        const std::size_t close = prefix.find('\'', open + 1);
        if (close == std::string::npos) break;
        std::string kind = prefix.substr(i, open - i);
        // From the second part on, the words start with the comma and space that join the parts,
        // and they end with the space before the quote. Both are stripped, so ", attribute " is
        // found as "attribute". Words made up of nothing else give an empty kind; substr would
        // throw on the npos that stands for them.
        const std::size_t first = kind.find_first_not_of(", ");
        const std::size_t last = kind.find_last_not_of(' ');
        kind = first == std::string::npos ? std::string() : kind.substr(first, last - first + 1);
        for (const auto& word : words)
            if (kind == word.first) {
                kind = word.second;
                break;
            }
        std::string name = prefix.substr(open + 1, close - open - 1);
        // Elements of the schema language are shown with the customary xs: prefix, whatever prefix
        // the schema itself uses; other names lose their namespace altogether.
        if (StartsWith(name, "{http://www.w3.org/2001/XMLSchema}")) name = "xs:" + LocalName(name);
        else name = LocalName(name);
        if (!out.empty()) out += ", ";
        // "xs:element" already says that it is an element, so the kind is left out there. Every
        // other pair keeps both words, as in "atrybut type".
        out += kind == "element" && StartsWith(name, "xs:") ? name : kind + " " + name;
        i = close + 1;
    }
    return out;
}

// Builds the sentence for a fault in the schema. A wording with {1} gets the one value it asks
// for; a wording without it gets the names libxml2 quoted added behind it. The place comes from
// the head of the message and not from Located, since the fault is not in the document.
std::string SchemaParser(const EngineError& e) {
    const auto text = SchemaTexts().find(e.code);
    if (text == SchemaTexts().end()) return "";
    const Subject subject = Split(e.message);
    std::string pattern = text->second;
    std::string value = e.str1;
    // str1 may be empty although the text quotes the value, so the first quoted text of the body
    // is tried. The head is kept out of this search, as its quotes hold the names of schema
    // components.
    if (pattern.find("{1}") != std::string::npos && value.empty()) {
        const std::vector<std::string> quoted = QuotedValues(subject.body);
        if (!quoted.empty()) value = quoted.front();
    }
    std::string sentence;
    if (pattern.find("{1}") != std::string::npos) {
        if (value.empty()) {
            // Leaves a complete sentence without the value: "nie udało się wczytać schematu {1}"
            // becomes "nie udało się wczytać schematu".
            pattern.erase(pattern.find(" {1}"), 4);
            sentence = pattern;
        } else {
            // Only {1} can occur here, so two entries are enough: the filler at index 0 and the
            // value itself.
            sentence = Fill(pattern, {"", Quoted(value)});
        }
    } else {
        sentence = pattern;
        // The names and values the schema compiler quoted, as a pointer.
        std::vector<std::string> quoted = QuotedValues(subject.body);
        std::vector<std::string> shown;
        for (const std::string& q : quoted) {
            const std::string local = StartsWith(q, "{http://www.w3.org/2001/XMLSchema}") ? "xs:" + LocalName(q) : LocalName(q);
            // Empty texts and those over 200 bytes are left out whole, and a repeated name is
            // shown once. Names are compared after shortening, so {a}T and {b}T count as the same
            // T.
            if (!local.empty() && local.size() <= 200 && std::find(shown.begin(), shown.end(), local) == shown.end())
                shown.push_back(local);
        }
        // An unresolved reference gets a sentence of its own, because the user needs to know which
        // name is missing and what kind of thing it is. The first name shown is taken for the
        // missing one. For "The QName value '{ns}T' does not resolve to a(n) type definition." the
        // sentence begins "nie znaleziono typu 'T'".
        if (e.code == XML_SCHEMAP_SRC_RESOLVE && !shown.empty()) {
            // The Polish words are in the genitive, as "nie znaleziono" demands, and a new one has
            // to be too. The general word stays when the body names no kind, and the first phrase
            // that matches wins.
            std::string kind = "definicji";
            if (Contains(subject.body, "type definition")) kind = "typu";
            else if (Contains(subject.body, "element declaration")) kind = "deklaracji elementu";
            else if (Contains(subject.body, "attribute declaration")) kind = "deklaracji atrybutu";
            else if (Contains(subject.body, "attribute group")) kind = "grupy atrybutów";
            else if (Contains(subject.body, "model group")) kind = "grupy";
            sentence = "nie znaleziono " + kind + " '" + shown.front() +
                       "' (sprawdź import schematu z tą definicją i przedrostek przestrzeni nazw)";
        } else if (!shown.empty()) {
            // The apostrophes set names and values apart from the words around them; for an
            // unknown type T the sentence reads "nieznany typ; dotyczy: 'T'".
            std::vector<std::string> quotedShown;
            for (const std::string& s : shown) quotedShown.push_back("'" + s + "'");
            sentence += "; dotyczy: " + ShortList(quotedShown, 3);
        }
    }
    const std::string component = SchemaComponent(subject.prefix);
    // Names the schema first, so the user does not look for the fault in the document. The
    // brackets are left out when the message had no head and so no component to name.
    return "Błąd w schemacie XSD" + (component.empty() ? std::string() : " (" + component + ")") + ": " + sentence;
}

// ---------------------------------------------------------------------------
// The XML parser (XML_ERR_*, XML_WAR_*), namespaces (XML_NS_ERR_*) and input
// and output (XML_IO_*). {1}..{3} are str1..str3, {i} is int1.

const std::unordered_map<int, const char*>& ParserTexts() {
    // Values go in without quotes here, except for the input and output codes, so a wording that
    // needs a frame such as <{1}> brings it along. When a value is missing, Parser cuts its
    // placeholder out; if the placeholder follows <, / or & directly, stands before a semicolon or
    // occurs twice, the wording is given up instead. Moving a placeholder can therefore change
    // which of the two happens.
    static const std::unordered_map<int, const char*> texts = {
        {XML_ERR_NO_MEMORY, "zabrakło pamięci podczas czytania dokumentu"},
        {XML_ERR_DOCUMENT_START, "to nie jest dokument XML (nie zaczyna się od deklaracji ani elementu)"},
        {XML_ERR_DOCUMENT_EMPTY, "dokument jest pusty"},
        {XML_ERR_DOCUMENT_END, "dokument kończy się nieprawidłowo: po elemencie głównym jest dodatkowa treść albo brakuje elementu głównego"},
        {XML_ERR_INVALID_HEX_CHARREF, "niepoprawne szesnastkowe odwołanie do znaku (&#x...;)"},
        {XML_ERR_INVALID_DEC_CHARREF, "niepoprawne dziesiętne odwołanie do znaku (&#...;)"},
        {XML_ERR_INVALID_CHARREF, "odwołanie do znaku wskazuje znak niedozwolony w XML"},
        {XML_ERR_INVALID_CHAR, "niedozwolony znak w dokumencie"},
        {XML_ERR_CHARREF_AT_EOF, "dokument urywa się w środku odwołania do znaku"},
        {XML_ERR_CHARREF_IN_PROLOG, "odwołanie do znaku przed elementem głównym"},
        {XML_ERR_CHARREF_IN_EPILOG, "odwołanie do znaku po elemencie głównym"},
        {XML_ERR_CHARREF_IN_DTD, "odwołanie do znaku w DTD"},
        {XML_ERR_ENTITYREF_AT_EOF, "dokument urywa się w środku odwołania do encji"},
        {XML_ERR_ENTITYREF_IN_PROLOG, "odwołanie do encji przed elementem głównym"},
        {XML_ERR_ENTITYREF_IN_EPILOG, "odwołanie do encji po elemencie głównym"},
        {XML_ERR_ENTITYREF_IN_DTD, "odwołanie do encji w DTD"},
        {XML_ERR_PEREF_AT_EOF, "dokument urywa się w środku odwołania do encji parametrycznej"},
        {XML_ERR_PEREF_IN_PROLOG, "odwołanie do encji parametrycznej przed elementem głównym"},
        {XML_ERR_PEREF_IN_EPILOG, "odwołanie do encji parametrycznej po elemencie głównym"},
        {XML_ERR_PEREF_IN_INT_SUBSET, "odwołanie do encji parametrycznej wewnątrz deklaracji w DTD"},
        {XML_ERR_ENTITYREF_NO_NAME, "po znaku & brakuje nazwy encji; sam znak & zapisuje się jako &amp;"},
        {XML_ERR_ENTITYREF_SEMICOL_MISSING, "po nazwie encji brakuje średnika; jeśli to zwykły znak &, zapisz go jako &amp;"},
        {XML_ERR_PEREF_NO_NAME, "po znaku % brakuje nazwy encji parametrycznej"},
        {XML_ERR_PEREF_SEMICOL_MISSING, "po nazwie encji parametrycznej brakuje średnika"},
        {XML_ERR_UNDECLARED_ENTITY, "nieznana encja &{1}; (w XML są tylko &amp; &lt; &gt; &quot; &apos; i odwołania &#...;)"},
        {XML_WAR_UNDECLARED_ENTITY, "nieznana encja &{1};"},
        {XML_ERR_UNPARSED_ENTITY, "odwołanie do encji nieprzetwarzanej {1}"},
        {XML_ERR_ENTITY_IS_EXTERNAL, "odwołanie do encji zewnętrznej {1} w wartości atrybutu"},
        {XML_ERR_ENTITY_IS_PARAMETER, "encja parametryczna {1} użyta poza DTD"},
        {XML_ERR_UNKNOWN_ENCODING, "nieznane kodowanie znaków {1}"},
        {XML_ERR_UNSUPPORTED_ENCODING, "nieobsługiwane kodowanie znaków {1}"},
        {XML_ERR_STRING_NOT_STARTED, "oczekiwano tekstu w cudzysłowie lub apostrofach"},
        {XML_ERR_STRING_NOT_CLOSED, "tekst w cudzysłowie nie jest zamknięty"},
        {XML_ERR_NS_DECL_ERROR, "niepoprawna deklaracja przestrzeni nazw"},
        {XML_ERR_ENTITY_NOT_STARTED, "oczekiwano wartości encji"},
        {XML_ERR_ENTITY_NOT_FINISHED, "wartość encji nie jest zamknięta"},
        {XML_ERR_LT_IN_ATTRIBUTE, "znak < w wartości atrybutu zapisuje się jako &lt;"},
        {XML_ERR_ATTRIBUTE_NOT_STARTED, "wartość atrybutu musi być ujęta w cudzysłów lub apostrofy"},
        {XML_ERR_ATTRIBUTE_NOT_FINISHED, "wartość atrybutu nie jest zamknięta cudzysłowem"},
        {XML_ERR_ATTRIBUTE_WITHOUT_VALUE, "atrybut {1} nie ma wartości"},
        {XML_ERR_ATTRIBUTE_REDEFINED, "atrybut {1} występuje w elemencie więcej niż raz"},
        {XML_ERR_LITERAL_NOT_STARTED, "oczekiwano tekstu w cudzysłowie"},
        {XML_ERR_LITERAL_NOT_FINISHED, "tekst w cudzysłowie nie jest zamknięty"},
        {XML_ERR_COMMENT_NOT_FINISHED, "komentarz nie jest zamknięty znakami -->"},
        {XML_ERR_PI_NOT_STARTED, "niepoprawna instrukcja przetwarzania (<?...?>)"},
        {XML_ERR_PI_NOT_FINISHED, "instrukcja przetwarzania nie jest zamknięta znakami ?>"},
        {XML_ERR_NOTATION_NOT_STARTED, "niepoprawna deklaracja notacji w DTD"},
        {XML_ERR_NOTATION_NOT_FINISHED, "deklaracja notacji w DTD nie jest zamknięta"},
        {XML_ERR_ATTLIST_NOT_STARTED, "niepoprawna deklaracja atrybutów w DTD"},
        {XML_ERR_ATTLIST_NOT_FINISHED, "deklaracja atrybutów w DTD nie jest zamknięta"},
        {XML_ERR_MIXED_NOT_STARTED, "niepoprawna deklaracja treści mieszanej w DTD"},
        {XML_ERR_MIXED_NOT_FINISHED, "deklaracja treści mieszanej w DTD nie jest zamknięta"},
        {XML_ERR_ELEMCONTENT_NOT_STARTED, "niepoprawna deklaracja treści elementu w DTD"},
        {XML_ERR_ELEMCONTENT_NOT_FINISHED, "deklaracja treści elementu w DTD nie jest zamknięta"},
        {XML_ERR_XMLDECL_NOT_STARTED, "niepoprawna deklaracja XML (<?xml ...?>)"},
        {XML_ERR_XMLDECL_NOT_FINISHED, "deklaracja XML nie jest zamknięta znakami ?>"},
        {XML_ERR_CONDSEC_NOT_STARTED, "niepoprawna sekcja warunkowa w DTD"},
        {XML_ERR_CONDSEC_NOT_FINISHED, "sekcja warunkowa w DTD nie jest zamknięta"},
        {XML_ERR_EXT_SUBSET_NOT_FINISHED, "zewnętrzna część DTD nie jest zakończona"},
        {XML_ERR_DOCTYPE_NOT_FINISHED, "deklaracja DOCTYPE nie jest zamknięta"},
        {XML_ERR_MISPLACED_CDATA_END, "ciąg ]]> jest niedozwolony w tekście"},
        {XML_ERR_CDATA_NOT_FINISHED, "sekcja CDATA nie jest zamknięta znakami ]]>"},
        {XML_ERR_RESERVED_XML_NAME, "nazwa zaczynająca się od xml jest zastrzeżona (deklaracja <?xml ...?> może stać tylko na samym początku pliku)"},
        {XML_ERR_SPACE_REQUIRED, "brakuje wymaganej spacji albo atrybuty mają błędną składnię"},
        {XML_ERR_SEPARATOR_REQUIRED, "brakuje separatora w deklaracji DTD"},
        {XML_ERR_NMTOKEN_REQUIRED, "oczekiwano tokenu nazwy"},
        {XML_ERR_NAME_REQUIRED, "oczekiwano nazwy"},
        {XML_ERR_PCDATA_REQUIRED, "oczekiwano #PCDATA w deklaracji DTD"},
        {XML_ERR_URI_REQUIRED, "oczekiwano adresu URI"},
        {XML_ERR_PUBID_REQUIRED, "oczekiwano identyfikatora publicznego"},
        {XML_ERR_LT_REQUIRED, "oczekiwano znaku <"},
        {XML_ERR_GT_REQUIRED, "nie znaleziono końca znacznika otwierającego <{1}> (brakuje znaku >)"},
        {XML_ERR_LTSLASH_REQUIRED, "oczekiwano znacznika zamykającego </...>"},
        {XML_ERR_EQUAL_REQUIRED, "po nazwie atrybutu brakuje znaku ="},
        {XML_ERR_TAG_NAME_MISMATCH, "znacznik zamykający </{2}> nie pasuje do otwierającego <{1}> z linii {i}"},
        {XML_ERR_TAG_NOT_FINISHED, "dokument urywa się przed zamknięciem elementu <{1}> otwartego w linii {i}"},
        {XML_ERR_STANDALONE_VALUE, "niepoprawna wartość standalone (dozwolone: yes, no)"},
        {XML_ERR_ENCODING_NAME, "niepoprawna nazwa kodowania w deklaracji XML"},
        {XML_ERR_HYPHEN_IN_COMMENT, "podwójny myślnik -- jest niedozwolony wewnątrz komentarza"},
        {XML_ERR_INVALID_ENCODING, "tekst nie jest zapisany w zadeklarowanym kodowaniu znaków"},
        {XML_ERR_EXT_ENTITY_STANDALONE, "dokument standalone odwołuje się do encji zewnętrznej"},
        {XML_ERR_CONDSEC_INVALID, "niepoprawna sekcja warunkowa w DTD"},
        {XML_ERR_VALUE_REQUIRED, "oczekiwano wartości"},
        {XML_ERR_NOT_WELL_BALANCED, "znaczniki nie są poprawnie zagnieżdżone"},
        {XML_ERR_EXTRA_CONTENT, "nadmiarowa treść po zakończeniu elementu"},
        {XML_ERR_ENTITY_CHAR_ERROR, "niepoprawna encja znaku"},
        {XML_ERR_ENTITY_PE_INTERNAL, "encja parametryczna wewnątrz deklaracji w wewnętrznym DTD"},
        {XML_ERR_ENTITY_LOOP, "rozwinięcie encji przekracza bezpieczny limit (encje odwołują się do siebie w kółko albo lawinowo powielają tekst)"},
        {XML_ERR_ENTITY_BOUNDARY, "encja kończy się w środku znacznika"},
        {XML_ERR_INVALID_URI, "niepoprawny adres URI {1}"},
        {XML_ERR_URI_FRAGMENT, "adres URI nie może zawierać fragmentu (#...)"},
        {XML_WAR_CATALOG_PI, "niepoprawna instrukcja katalogu"},
        {XML_ERR_NO_DTD, "dokument nie ma DTD"},
        {XML_ERR_CONDSEC_INVALID_KEYWORD, "sekcja warunkowa wymaga słowa INCLUDE albo IGNORE"},
        {XML_ERR_VERSION_MISSING, "deklaracja XML nie podaje wersji (version=\"1.0\")"},
        {XML_WAR_UNKNOWN_VERSION, "nieznana wersja XML {1}"},
        {XML_WAR_LANG_VALUE, "niepoprawna wartość xml:lang {1}"},
        {XML_WAR_NS_URI, "przestrzeń nazw {1} nie jest poprawnym adresem URI"},
        {XML_WAR_NS_URI_RELATIVE, "przestrzeń nazw {1} jest adresem względnym"},
        {XML_ERR_MISSING_ENCODING, "deklaracja tekstu nie podaje kodowania"},
        {XML_WAR_SPACE_VALUE, "niepoprawna wartość xml:space (dozwolone: default, preserve)"},
        {XML_ERR_NOT_STANDALONE, "dokument nie jest samodzielny (standalone)"},
        {XML_ERR_ENTITY_PROCESSING, "błąd podczas rozwijania encji {1}"},
        {XML_ERR_NOTATION_PROCESSING, "błąd notacji {1}"},
        {XML_WAR_NS_COLUMN, "dwukropek w nazwie bez zadeklarowanej przestrzeni nazw"},
        {XML_WAR_ENTITY_REDEFINED, "encja {1} jest zdefiniowana ponownie"},
        {XML_ERR_UNKNOWN_VERSION, "nieobsługiwana wersja XML {1}"},
        {XML_ERR_VERSION_MISMATCH, "wersja XML encji różni się od wersji dokumentu"},
        {XML_ERR_NAME_TOO_LONG, "nazwa jest zbyt długa"},
        {XML_ERR_USER_STOP, "czytanie dokumentu przerwano"},
        {XML_NS_ERR_XML_NAMESPACE, "niedozwolone użycie przestrzeni nazw xml lub xmlns"},
        {XML_NS_ERR_UNDEFINED_NAMESPACE, "przedrostek przestrzeni nazw {1} (w nazwie {1}:{2}) nie jest zadeklarowany; brakuje atrybutu xmlns:{1}=\"...\""},
        {XML_NS_ERR_QNAME, "niepoprawna nazwa z przedrostkiem {1}"},
        {XML_NS_ERR_ATTRIBUTE_REDEFINED, "atrybut {2} z tej samej przestrzeni nazw występuje więcej niż raz"},
        {XML_NS_ERR_EMPTY, "pusta przestrzeń nazw dla przedrostka"},
        {XML_NS_ERR_COLON, "nazwa nie może zawierać więcej niż jednego dwukropka"},
        {XML_IO_UNKNOWN, "nieznany błąd odczytu {1}"},
        {XML_IO_EACCES, "brak uprawnień do odczytu {1}"},
        {XML_IO_EAGAIN, "zasób {1} jest chwilowo niedostępny"},
        {XML_IO_EBADF, "błędny uchwyt pliku {1}"},
        {XML_IO_EBADMSG, "błędny komunikat przy odczycie {1}"},
        {XML_IO_EBUSY, "plik {1} jest zajęty"},
        {XML_IO_ECANCELED, "odczyt {1} anulowano"},
        {XML_IO_ECHILD, "błąd procesu potomnego przy odczycie {1}"},
        {XML_IO_EDEADLK, "zakleszczenie przy odczycie {1}"},
        {XML_IO_EDOM, "błąd zakresu przy odczycie {1}"},
        {XML_IO_EEXIST, "plik {1} już istnieje"},
        {XML_IO_EFAULT, "błędny adres pamięci przy odczycie {1}"},
        {XML_IO_EFBIG, "plik {1} jest za duży"},
        {XML_IO_EINPROGRESS, "operacja na {1} wciąż trwa"},
        {XML_IO_EINTR, "odczyt {1} przerwano"},
        {XML_IO_EINVAL, "niepoprawny argument przy odczycie {1}"},
        {XML_IO_EIO, "błąd wejścia-wyjścia przy odczycie {1}"},
        {XML_IO_EISDIR, "{1} jest folderem, a nie plikiem"},
        {XML_IO_EMFILE, "za dużo otwartych plików, by otworzyć {1}"},
        {XML_IO_EMLINK, "za dużo dowiązań do {1}"},
        {XML_IO_EMSGSIZE, "komunikat za długi przy odczycie {1}"},
        {XML_IO_ENAMETOOLONG, "nazwa pliku {1} jest za długa"},
        {XML_IO_ENFILE, "za dużo otwartych plików w systemie, by otworzyć {1}"},
        {XML_IO_ENODEV, "brak urządzenia dla {1}"},
        {XML_IO_ENOENT, "plik {1} nie istnieje"},
        {XML_IO_ENOEXEC, "błąd formatu pliku {1}"},
        {XML_IO_ENOLCK, "brak blokady dla {1}"},
        {XML_IO_ENOMEM, "zabrakło pamięci przy odczycie {1}"},
        {XML_IO_ENOSPC, "brak miejsca na dysku dla {1}"},
        {XML_IO_ENOSYS, "operacja nieobsługiwana dla {1}"},
        {XML_IO_ENOTDIR, "część ścieżki {1} nie jest folderem"},
        {XML_IO_ENOTEMPTY, "folder {1} nie jest pusty"},
        {XML_IO_ENOTSUP, "operacja nieobsługiwana dla {1}"},
        {XML_IO_ENOTTY, "niewłaściwe urządzenie dla {1}"},
        {XML_IO_ENXIO, "brak urządzenia lub adresu dla {1}"},
        {XML_IO_EPERM, "operacja na {1} niedozwolona"},
        {XML_IO_EPIPE, "przerwane połączenie przy odczycie {1}"},
        {XML_IO_ERANGE, "wynik poza zakresem przy odczycie {1}"},
        {XML_IO_EROFS, "system plików tylko do odczytu dla {1}"},
        {XML_IO_ESPIPE, "niedozwolone przewijanie przy odczycie {1}"},
        {XML_IO_ESRCH, "brak procesu przy odczycie {1}"},
        {XML_IO_ETIMEDOUT, "przekroczono czas oczekiwania na {1}"},
        {XML_IO_EXDEV, "niedozwolone dowiązanie między urządzeniami dla {1}"},
        {XML_IO_NETWORK_ATTEMPT, "zablokowano próbę pobrania {1} z sieci"},
        {XML_IO_ENCODER, "błąd przekodowania znaków przy odczycie {1}"},
        {XML_IO_FLUSH, "błąd opróżniania bufora dla {1}"},
        {XML_IO_WRITE, "błąd zapisu {1}"},
        {XML_IO_NO_INPUT, "brak danych do odczytu {1}"},
        {XML_IO_BUFFER_FULL, "bufor odczytu jest pełny"},
        {XML_IO_LOAD_ERROR, "nie można wczytać {1} (plik lub adres nie istnieje albo jest niedostępny)"},
        {XML_IO_ENOTSOCK, "błąd gniazda sieciowego przy odczycie {1}"},
        {XML_IO_EISCONN, "gniazdo sieciowe jest już połączone ({1})"},
        {XML_IO_ECONNREFUSED, "serwer odmówił połączenia ({1})"},
        {XML_IO_ENETUNREACH, "sieć jest nieosiągalna ({1})"},
        {XML_IO_EADDRINUSE, "adres jest już używany ({1})"},
        {XML_IO_EALREADY, "połączenie już trwa ({1})"},
        {XML_IO_EAFNOSUPPORT, "nieobsługiwany rodzaj adresu ({1})"},
        {XML_REGEXP_COMPILE_ERROR, "wzorzec {2} w schemacie nie jest poprawnym wyrażeniem regularnym"},
    };
    return texts;
}

// Bytes a Polish letter takes in Windows-1250 and in ISO-8859-2.
bool LooksLikeCp1250(const std::vector<int>& bytes) {
    // The two lists overlap: 0xF3 is in both, 0xB9 only here and 0xB1 only in the other one. For a
    // shared byte the order in which NotUtf8 asks therefore decides the answer.
    static const int letters[] = {0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF,
                                  0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF};
    for (int b : bytes)
        if (std::find(std::begin(letters), std::end(letters), b) == std::end(letters)) return false;
    // An empty list passes the loop untouched. Without this test it would count as a match, and a
    // message that lists no bytes would get a guess at the encoding.
    return !bytes.empty();
}

// Says yes to the shared bytes as well, so its answer points to ISO-8859-2 only after
// LooksLikeCp1250 has said no.
bool LooksLikeIso88592(const std::vector<int>& bytes) {
    static const int letters[] = {0xB1, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0xB6, 0xBC, 0xBF,
                                  0xA1, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0xA6, 0xAC, 0xAF};
    for (int b : bytes)
        if (std::find(std::begin(letters), std::end(letters), b) == std::end(letters)) return false;
    return !bytes.empty();
}

// "Input is not proper UTF-8, indicate encoding !\nBytes: 0xBF 0xF3 ..."
std::string NotUtf8(const EngineError& e) {
    // The field is used when it is filled and the message text otherwise; the bytes are then read
    // from either in the same way.
    const std::string& source = !e.str1.empty() ? e.str1 : e.message;
    std::vector<int> bytes;
    std::string shown;
    const std::size_t at = source.find("Bytes:");
    if (at != std::string::npos) {
        std::size_t i = at;
        // Finds each "0x" behind the marker. The assignment in the condition moves i to the hit,
        // and the step of 4 at the end of the loop goes past the 0x and its two digits, so no byte
        // is read twice.
        while ((i = source.find("0x", i)) != std::string::npos) {
            const int byte = static_cast<int>(std::strtol(source.substr(i + 2, 2).c_str(), nullptr, 16));
            if (!shown.empty()) shown += " ";
            // All bytes are shown to the user, while the guess rests on one of them. For "Bytes:
            // 0xB1 0x65" the sentence lists both, and 0xB1, which is only in the second list,
            // leads to the ISO-8859-2 advice.
            shown += source.substr(i, 4);
            // Only the first byte of each broken sequence tells the encoding.
            if (bytes.empty() && byte >= 0x80) bytes.push_back(byte);
            i += 4;
        }
    }
    std::string sentence = "tekst nie jest poprawnie zapisany w UTF-8";
    if (!shown.empty()) sentence += " (bajty " + shown + ")";
    // The Windows-1250 test goes first and so wins for a byte in both lists, such as 0xBF. The
    // wording says "chyba" because one byte cannot settle the matter. A byte in neither list, or
    // none at all, gives the general advice.
    if (LooksLikeCp1250(bytes))
        sentence += "; plik zapisano chyba w Windows-1250: zapisz go jako UTF-8 albo wpisz w deklaracji encoding=\"windows-1250\"";
    else if (LooksLikeIso88592(bytes))
        sentence += "; plik zapisano chyba w ISO-8859-2: zapisz go jako UTF-8 albo wpisz w deklaracji encoding=\"ISO-8859-2\"";
    else
        sentence += "; zapisz plik jako UTF-8 albo podaj w deklaracji XML jego prawdziwe kodowanie";
    return sentence;
}

// Looks first at the codes whose meaning depends on libxml2's text, then at the table. An empty
// result means that there is no fitting wording. The place is not added here; Libxml2Reason does
// that.
std::string Parser(const EngineError& e) {
    // Must come before the test on int1 further down. Both can apply to the code for an invalid
    // character, and a broken encoding has to be reported with its bytes and not as a single
    // forbidden character.
    if ((e.code == XML_ERR_INVALID_CHAR || e.code == XML_ERR_INVALID_ENCODING) &&
        (Contains(e.message, "not proper UTF-8") || Contains(e.message, "Bytes:")))
        return NotUtf8(e);
    // One code covers every place where a name is missing. The parsing step named in the text
    // tells a stray & from a stray <; with neither of them in the text, the table's general
    // "oczekiwano nazwy" is used.
    if (e.code == XML_ERR_NAME_REQUIRED && Contains(e.message, "EntityRef"))
        return "znak & musi być zapisany jako &amp; (po & nie ma nazwy encji)";
    // The table's wording for this code leaves open whether a space is missing or the syntax is
    // wrong. This text pins the fault to what follows an attribute's value.
    if (e.code == XML_ERR_SPACE_REQUIRED && Contains(e.message, "attributes construct error"))
        return "po wartości atrybutu musi być spacja i następny atrybut albo koniec znacznika (> lub />)";
    if (e.code == XML_ERR_NAME_REQUIRED && Contains(e.message, "StartTag"))
        return "po znaku < nie ma poprawnej nazwy elementu (znak < w tekście zapisuje się jako &lt;)";
    // The character is given by its number, since control characters cannot be seen in most
    // editors: an int1 of 11 is shown as 0xB. At 0 there is no number to show, and the table's
    // wording serves.
    if (e.code == XML_ERR_INVALID_CHAR && e.int1 > 0) {
        char hex[16];
        // Sixteen bytes hold the 0x, the eight digits a 32-bit number can have at most and the
        // terminating zero.
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(e.int1));
        return std::string("znak o kodzie ") + hex + " jest niedozwolony w dokumencie XML";
    }
    // This code stands for unrelated failures and has no entry in the table. The limits on depth
    // and size are recognised by their text; for anything else the empty result lets the caller
    // keep libxml2's own words.
    if (e.code == XML_ERR_INTERNAL_ERROR) {
        if (Contains(e.message, "Excessive depth")) return "elementy są zagnieżdżone zbyt głęboko";
        if (Contains(e.message, "Huge input lookup") || Contains(e.message, "too long"))
            return "fragment dokumentu (tekst, nazwa albo wartość atrybutu) jest zbyt długi";
        return "";
    }
    // libxml2 gives one code to an empty document and to one that does not
    // start with a tag at all; only its text tells them apart.
    if (e.code == XML_ERR_DOCUMENT_EMPTY && Contains(e.message, "Start tag expected"))
        return "to nie jest dokument XML: treść nie zaczyna się od znacznika '<'";
    const auto text = ParserTexts().find(e.code);
    if (text == ParserTexts().end()) return "";
    std::string pattern = text->second;
    // Index 0 is a filler here too. The values stay unquoted at first, because the loop below
    // needs missing ones to be empty and because wordings such as <{1}> need the bare name.
    const std::vector<std::string> values = {"", Cut(e.str1), Cut(e.str2), Cut(e.str3)};
    // A wording naming a value the error did not carry loses that part.
    for (int i = 1; i <= 3; ++i) {
        // Some wordings make no sense without their value and are given up: for an undeclared
        // prefix {1} occurs three times and is the whole point, and </{2}> would be left as an
        // empty tag. The others lose just the placeholder.
        const std::string key = "{" + std::to_string(i) + "}";
        if (pattern.find(key) == std::string::npos || !values[static_cast<std::size_t>(i)].empty()) continue;
        // "... {1} ..." loses " {1}"; a template built around the value falls back to the engine's text.
        if (pattern.find(key) != pattern.rfind(key) || pattern.find(key + ";") != std::string::npos ||
            pattern.find("<" + key) != std::string::npos || pattern.find("/" + key) != std::string::npos ||
            pattern.find("&" + key) != std::string::npos)
            return "";
        // The space goes together with the placeholder so that no double space is left: "plik {1}
        // nie istnieje" becomes "plik nie istnieje". Without a space in front only the placeholder
        // goes; "{1} jest folderem" then starts with a space, which Trimmed removes at the end.
        const std::size_t at = pattern.find(" " + key);
        if (at != std::string::npos) pattern.erase(at, key.size() + 1);
        else pattern.erase(pattern.find(key), key.size());
    }
    // Line numbers start at 1, so 0 or less means that the line of the opening tag is not known,
    // and the phrase about it has to go. "przed zamknięciem elementu <{1}> otwartego w linii {i}"
    // then ends behind the tag. The two phrases belong to the two wordings of this table that use
    // {i}.
    if (pattern.find("{i}") != std::string::npos && e.int1 <= 0) {
        const std::size_t at = pattern.find(" z linii {i}");
        if (at != std::string::npos) pattern.erase(at, 14);
        const std::size_t at2 = pattern.find(" otwartego w linii {i}");
        if (at2 != std::string::npos) pattern.erase(at2, 24);
    }
    std::vector<std::string> quoted = values;
    // Relies on the input and output codes lying in one unbroken run of libxml2's enum between
    // these two. Their values are paths or addresses, which may contain spaces, so apostrophes
    // mark where they begin and end.
    const bool isIo = e.code >= XML_IO_UNKNOWN && e.code <= XML_IO_EAFNOSUPPORT;
    for (std::size_t i = 1; i < quoted.size(); ++i)
        if (isIo && !quoted[i].empty()) quoted[i] = "'" + quoted[i] + "'";
    // Filling comes last, when placeholders without a value have been cut out; done earlier, a
    // value that happens to contain " {2}" could be cut as well.
    return Trimmed(Fill(pattern, quoted, e.int1));
}

}  // namespace

// Chooses by the code alone; the domain is not consulted. The validator's and the parser's
// sentences get their place from Located, the schema compiler's brings its own. An empty text from
// any of them goes back unchanged and means that there is no Polish wording.
std::string Libxml2Reason(const EngineError& e) {
    // The validator's codes form one run, so a range is enough. A code inside it without a wording
    // still ends here and gives an empty text instead of being tried against the other tables.
    if (e.code >= XML_SCHEMAV_NOROOT && e.code <= XML_SCHEMAV_MISC) return SchemaValidity(e);
    // The schema compiler's codes lie on both sides of the validator's, so they are recognised by
    // the table and not by a range.
    if (SchemaTexts().count(e.code) > 0) return SchemaParser(e);
    const std::string sentence = Parser(e);
    // Located must not get an empty sentence: the place alone would look like a finished message
    // and hide that no wording was found.
    if (sentence.empty()) return "";
    return Located(e, sentence);
}

// Collects the codes that have an entry in one of the three tables. A code handled by its text
// alone, such as the internal error, is in no table and so not in this list.
std::vector<int> Libxml2Codes() {
    std::vector<int> codes;
    for (const auto& entry : ValidityTexts()) codes.push_back(entry.first);
    for (const auto& entry : SchemaTexts()) codes.push_back(entry.first);
    for (const auto& entry : ParserTexts()) codes.push_back(entry.first);
    // The hash maps give their keys in no fixed order. Sorting makes the result repeatable and
    // brings equal codes together, which unique needs, as it removes only neighbours.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

}  // namespace zv::messages::detail
