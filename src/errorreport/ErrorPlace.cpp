/*
 * Splits an error's path into steps, takes the last step as the element, searches the steps from
 * the end for a ledger row, and strips the path from the reason so that the quoted value can be
 * cut out of it. It works on copies of the two strings and keeps no state between calls.
 */
#include "ErrorPlace.h"

#include <vector>

namespace zv::errorreport {

namespace {

struct Step {
    std::string name;  // local name, without prefix
    std::string position = "1";
};

// A step such as "tns:SprzedazWiersz[823]" gives the name "SprzedazWiersz" and position "823";
// without brackets the position stays "1". Leading and doubled slashes produce no empty steps.
std::vector<Step> Steps(const std::string& path) {
    std::vector<Step> steps;
    std::size_t at = 0;
    while (at < path.size()) {
        if (path[at] == '/') {
            ++at;
            continue;
        }
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string step = path.substr(at, end - at);
        Step parsed;
        const std::size_t bracket = step.find('[');
        if (bracket != std::string::npos && step.back() == ']') {
            parsed.position = step.substr(bracket + 1, step.size() - bracket - 2);
            step.erase(bracket);
        }
        // Runs after the brackets are cut off, so a colon inside them cannot be taken for the
        // prefix separator.
        const std::size_t colon = step.rfind(':');
        parsed.name = colon == std::string::npos ? step : step.substr(colon + 1);
        steps.push_back(std::move(parsed));
        at = end;
    }
    return steps;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsLedgerRow(const std::string& name) {
    static const char* const records[] = {"Faktura", "Zamowienie", "Dziennik", "KontoZapis", "ZOiS"};
    if (EndsWith(name, "Wiersz")) return true;
    for (const char* record : records)
        if (name == record) return true;
    return false;
}

// The text between the first pair of single quotes after "wartość ", where
// both engines' reasons quote the value at fault.
std::string QuotedValue(const std::string& reason) {
    std::size_t from = reason.find("wartość '");
    if (from == std::string::npos) return "";
    from += std::string("wartość '").size();
    const std::size_t to = reason.find("' ", from);
    // The closing quote is one followed by a space, so an apostrophe inside the value does not end
    // it early; when the reason ends at the quote, the last quote in the text serves.
    const std::size_t end = to != std::string::npos ? to : reason.rfind('\'');
    if (end == std::string::npos || end < from) return "";
    return reason.substr(from, end - from);
}

}  // namespace

ErrorPlace PlaceOf(const FoundError& error) {
    ErrorPlace place;
    const std::vector<Step> steps = Steps(error.path);
    if (!steps.empty()) place.element = steps.back().name;
    // Stopping at i > 1 leaves out steps[0], the document element; going backwards makes the
    // innermost row win.
    for (std::size_t i = steps.size(); i > 1; --i) {
        const Step& step = steps[i - 1];
        if (IsLedgerRow(step.name)) {
            place.ledgerRow = step.name + " " + step.position;
            break;
        }
    }
    place.reason = error.reason;
    const std::string prefix = error.path + ": ";
    if (!error.path.empty() && place.reason.compare(0, prefix.size(), prefix) == 0) place.reason.erase(0, prefix.size());
    place.value = QuotedValue(place.reason);
    return place;
}

}  // namespace zv::errorreport
