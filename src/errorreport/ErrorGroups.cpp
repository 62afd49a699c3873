/*
 * Gathers errors that differ only in their example values into groups, each with a count and its
 * first error. GroupErrors makes one pass over the spill; GroupReason strips the changing parts
 * from a reason, and element plus stripped reason decide the group. Label then words a group for
 * display with CountOf.
 */
#include "ErrorGroups.h"

#include <unordered_map>

#include "ErrorPlace.h"

namespace zv::errorreport {

namespace {

// Takes out every "(np. ...)" and "(tu: ...)" with the blank before it.
void DropExamples(std::string& text) {
    // Each example ends at the first ')' after its opening; an opening without one is left in the
    // text and ends the search for that kind.
    for (const char* opening : {" (np. ", " (tu: "}) {
        std::size_t at;
        while ((at = text.find(opening)) != std::string::npos) {
            const std::size_t close = text.find(')', at);
            if (close == std::string::npos) break;
            text.erase(at, close - at + 1);
        }
    }
}

// "wartość '12,50' nie pasuje" -> "wartość nie pasuje": the quoted text and
// the blank before it go.
void DropQuoted(std::string& text) {
    std::size_t at = 0;
    // Quotes are taken in pairs from the left, and an unpaired last one stays in the text.
    while ((at = text.find('\'', at)) != std::string::npos) {
        const std::size_t close = text.find('\'', at + 1);
        if (close == std::string::npos) break;
        std::size_t from = at;
        if (from > 0 && text[from - 1] == ' ') --from;
        text.erase(from, close + 1 - from);
        at = from;
    }
    // "(wielkość liter ma znaczenie: 'PL')" leaves its colon bare.
    for (std::size_t bare; (bare = text.find(":)")) != std::string::npos;) text.erase(bare, 1);
}

}  // namespace

// Polish plural forms: 1 takes `one`, 22 takes `few` because it ends in 2, while 12 and 112 take
// `many` because endings 12 to 14 are excepted. 21 takes `many` too, since only 1 itself is
// singular.
std::string CountOf(std::uint64_t n, const char* one, const char* few, const char* many) {
    const char* word = many;
    if (n == 1)
        word = one;
    else if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14))
        word = few;
    return std::to_string(n) + " " + word;
}

std::string GroupReason(const FoundError& error) {
    std::string reason = PlaceOf(error).reason;
    DropExamples(reason);
    DropQuoted(reason);
    return reason;
}

std::string ErrorGroup::Label() const {
    const std::string counted =
        allInRows ? CountOf(count, "wiersz", "wiersze", "wierszy") : CountOf(count, "błąd", "błędy", "błędów");
    return (element.empty() ? std::string() : element + ": ") + reason + " - " + counted;
}

std::vector<ErrorGroup> GroupErrors(const ErrorSpill& spill) {
    std::vector<ErrorGroup> groups;
    // Maps a key to a position in `groups`, not to a pointer, because the vector may move its
    // elements as it grows.
    std::unordered_map<std::string, std::size_t> index;
    spill.ForEach([&](const FoundError& error) {
        const ErrorPlace place = PlaceOf(error);
        std::string reason = GroupReason(error);
        // The null character keeps element and reason apart, so "ab" with "c" and "a" with "bc"
        // give different keys.
        const std::string key = place.element + '\0' + reason;
        auto found = index.find(key);
        if (found == index.end()) {
            // The new group's position is the size before push_back, so groups stand in the order
            // of their first errors.
            found = index.emplace(key, groups.size()).first;
            ErrorGroup group;
            group.element = place.element;
            group.reason = std::move(reason);
            group.first = error;
            groups.push_back(std::move(group));
        }
        ErrorGroup& group = groups[found->second];
        ++group.count;
        // One error without a ledger row clears the flag and nothing here sets it again; Label
        // then counts errors instead of rows.
        if (place.ledgerRow.empty()) group.allInRows = false;
        return true;
    });
    return groups;
}

}  // namespace zv::errorreport
