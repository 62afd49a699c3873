/*
 * Builds the Polish list of a document's errors: the total, a numbered line per kept error, and a
 * closing line when more were found than kept. Reasons are flattened to one line before they are
 * added.
 */
#include "ErrorListText.h"

#include <cstdint>

namespace zv {

namespace {

// "1 błąd", "3 błędy", "5 błędów".
std::string Errors(std::uint64_t n) {
    // The form for 0, 5, 12 and 21; 22 ends in 2 outside 12 to 14 and takes "błędy".
    const char* word = "błędów";
    if (n == 1)
        word = "błąd";
    else if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14))
        word = "błędy";
    return std::to_string(n) + " " + word;
}

// A reason on one line: its own line breaks become blanks.
std::string OneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A run of breaks adds one blank at most, and none at the start: "a\r\nb" becomes "a b".
        if (c == '\r' || c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::string ErrorListText(const ErrorList& errors) {
    if (errors.Empty()) return "";
    const auto& kept = errors.Kept();
    std::string text = "Znaleziono " + Errors(errors.Total()) + ".\n";
    std::size_t number = 0;
    for (const FoundError& error : kept) {
        std::string reason = OneLine(error.reason);
        // The path is put in front only when the reason does not already contain it.
        if (!error.path.empty() && reason.find(error.path) == std::string::npos) reason = error.path + ": " + reason;
        text += std::to_string(++number) + ". linia " + std::to_string(error.line) + ", kolumna " + std::to_string(error.column) +
                ": " + reason + "\n";
    }
    // With 12 found and 10 kept, this line speaks of 2 more.
    if (errors.Total() > kept.size())
        text += "... i jeszcze " + Errors(errors.Total() - kept.size()) + " (pokazano pierwsze " + std::to_string(kept.size()) + ").\n";
    return text;
}

}  // namespace zv
