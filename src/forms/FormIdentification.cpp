/*
 * Decides which known form a document belongs to from its namespace, kodSystemowy and
 * wersjaSchemy. Identify goes from the strongest evidence to the weakest and returns at the first
 * match: the exact namespace, the same address with writing slips put right, the form's name, a
 * type library's address, and last an address a few characters away. An exact match marks the
 * result as known; the weaker ones fill in a resemblance, a note or both, which Text joins into
 * one line.
 */
#include "FormIdentification.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "KnownForms.h"

namespace zv::forms {

std::string DisplayText(const KnownForm& form) {
    switch (form.family) {
    case Family::Jpk:
        return std::string(form.name) + ", wzór z " + std::string(form.published);
    case Family::EInvoice:
        return "e-Faktura " + std::string(form.name);
    case Family::Declaration:
        break;
    }
    return std::string(form.name);
}

namespace {

// A kodSystemowy as people write it: "JPK_VAT(3)", "jpk_vat (3)" and
// "JPK_VAT (3)" are one name.
std::string NameKey(std::string_view name) {
    // The key is for comparison, not display: spaces are dropped anywhere in the name and letters
    // raised to capitals.
    std::string key;
    for (const char c : name)
        if (!std::isspace(static_cast<unsigned char>(c))) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// The namespace with the slips that do not change which form is meant put
// right, and what they were.
struct Normalized {
    std::string uri;
    std::vector<std::string> slips;
};

// Each kind of slip is listed once, however many characters show it.
void AddSlip(std::vector<std::string>& slips, const char* slip) {
    if (std::find(slips.begin(), slips.end(), slip) == slips.end()) slips.emplace_back(slip);
}

Normalized Normalize(std::string_view text) {
    Normalized result;
    std::string uri;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            AddSlip(result.slips, "odstęp w adresie");
        else
            uri += c;
    }
    const auto schemeEnd = uri.find("://");
    std::string scheme = schemeEnd == std::string::npos ? std::string() : uri.substr(0, schemeEnd);
    std::string rest = schemeEnd == std::string::npos ? uri : uri.substr(schemeEnd + 3);
    std::string lowerScheme = scheme;
    for (char& c : lowerScheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lowerScheme == "https") AddSlip(result.slips, "https zamiast http");
    // The host is case-blind; the path is not, but nobody means another
    // form by writing WZOR.
    std::string path;
    for (char c : rest) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != c) AddSlip(result.slips, "wielkie litery w adresie");
        if (lower == '\\') {
            AddSlip(result.slips, "ukośnik odwrotny zamiast zwykłego");
            c = '/';
        }
        // Tests c after a backslash has been turned round, so mixed pairs of slashes collapse too.
        if (c == '/' && !path.empty() && path.back() == '/') {
            AddSlip(result.slips, "podwójny ukośnik w adresie");
            continue;
        }
        path += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    // An empty path gets no slash and no slip, since there is no address to end.
    if (!path.empty() && path.back() != '/') {
        AddSlip(result.slips, "brak ukośnika na końcu adresu");
        path += '/';
    }
    if (lowerScheme != "http" && lowerScheme != "https") AddSlip(result.slips, "adres bez http://");
    result.uri = "http://" + path;
    return result;
}

// Levenshtein distance in a single row: before the update row[j] holds the value from the line
// above, and `diagonal` keeps the one above and to the left, which has already been overwritten.
// "ab" against "b" gives 1, one deletion.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

// The latest publication of the form named `kodSystemowy`, or nullptr.
const KnownForm* LatestNamed(std::string_view kodSystemowy) {
    const std::string key = NameKey(kodSystemowy);
    // Without this a document that gives no name would be compared by an empty key.
    if (key.empty()) return nullptr;
    const KnownForm* latest = nullptr;
    for (const KnownForm& form : KnownForms())
        if (NameKey(form.name) == key && (latest == nullptr || form.published >= latest->published)) latest = &form;
    return latest;
}

}  // namespace

std::string Identification::Text() const {
    // Builds "<display>; przypomina <resembles> (<note>)", leaving out the parts that are empty.
    std::string text = display;
    if (!resembles.empty()) text += "; przypomina " + resembles;
    if (!note.empty()) text += " (" + note + ")";
    return text;
}

Identification Identify(std::string_view namespaceUri, std::string_view kodSystemowy, std::string_view wersjaSchemy) {
    Identification result;
    if (const KnownForm* form = FormOfNamespace(namespaceUri)) {
        result.known = true;
        result.name = std::string(form->name);
        result.display = DisplayText(*form);
        // The namespace settles the form; a differing name or version is reported in the note and
        // does not change the result. The name is compared exactly here, so even a difference in
        // case or spacing is mentioned. Empty values on the document's side are not compared.
        std::vector<std::string> disagreements;
        if (!kodSystemowy.empty() && kodSystemowy != form->name)
            disagreements.push_back("dokument podaje kodSystemowy „" + std::string(kodSystemowy) + "”, a ten wzór ma „" +
                                    std::string(form->name) + "”");
        if (!wersjaSchemy.empty() && !form->schemaVersion.empty() && wersjaSchemy != form->schemaVersion)
            disagreements.push_back("dokument podaje wersjaSchemy „" + std::string(wersjaSchemy) + "”, a ten wzór ma „" +
                                    std::string(form->schemaVersion) + "”");
        result.note = Joined(disagreements);
        return result;
    }

    result.name = std::string(kodSystemowy);
    result.display = "nieznany wzór";
    if (!kodSystemowy.empty()) result.display += " „" + std::string(kodSystemowy) + "”";
    // With no namespace there is no address to compare, so the result carries just the name the
    // document gives.
    if (namespaceUri.empty()) return result;

    // The same address written with a slip.
    const Normalized normalized = Normalize(namespaceUri);
    for (const KnownForm& form : KnownForms()) {
        // Both sides are normalized, so capitals or a missing final slash in the list itself do
        // not prevent a match.
        if (Normalize(form.namespaceUri).uri != normalized.uri) continue;
        result.resembles = DisplayText(form);
        result.note = Joined(normalized.slips);
        return result;
    }

    // The document names a known form, under another publication's address
    // or under a type library's (a prefix bound to the wrong namespace).
    const bool typeLibrary = normalized.uri.find("/xml/schematy/") != std::string::npos;
    // The name comes before the distance test: a document naming its form is matched by that name
    // even if another form's address is closer.
    if (const KnownForm* named = LatestNamed(kodSystemowy)) {
        result.resembles = DisplayText(*named);
        result.note = typeLibrary ? "to przestrzeń nazw biblioteki typów, a nie wzoru"
                                  : "przestrzeń nazw innej publikacji wzoru niż te znane programowi";
        return result;
    }
    // A type library's address is not measured against the forms, so no form is suggested for it.
    if (typeLibrary) {
        result.note = "to przestrzeń nazw biblioteki typów, a nie wzoru";
        return result;
    }

    // An address a few characters from a known one: another date or number.
    const KnownForm* nearest = nullptr;
    std::size_t nearestDistance = 0;
    for (const KnownForm& form : KnownForms()) {
        const std::size_t distance = EditDistance(normalized.uri, Normalize(form.namespaceUri).uri);
        // The strict comparison keeps the first form in the list when two are equally near.
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = &form;
            nearestDistance = distance;
        }
    }
    // An address of the same publisher differing in a date and number is
    // at most some 8 characters away; an unrelated one is much further.
    if (nearest != nullptr && nearestDistance <= 8) {
        // Two changed digits in a date make a distance of 2, well inside the limit; beyond it the
        // result stays an unknown form without a suggestion.
        result.resembles = DisplayText(*nearest);
        result.note = "inna data lub numer wzoru w adresie";
    }
    return result;
}

}  // namespace zv::forms
