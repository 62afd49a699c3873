/*
 * Shortens quoted value lists inside a message to their first few values and a count of the rest,
 * leaving the other text as it is.
 */
#include "ValueListText.h"

#include <vector>

namespace zv::xsd {

// With keep 2, "{'a', 'b', 'c', 'd'}" becomes "{'a', 'b', ... 2 more}"; a list of at most keep
// values is copied unchanged.
std::string ShortenValueLists(const std::string& reason, std::size_t keep) {
    static const std::string Open = "{'";
    static const std::string Close = "'}";
    static const std::string Separator = "', '";

    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t open = reason.find(Open, from);
        if (open == std::string::npos) break;
        const std::size_t close = reason.find(Close, open + Open.size());
        if (close == std::string::npos) break;

        std::vector<std::string> values;
        std::size_t start = open + Open.size();
        while (true) {
            const std::size_t next = reason.find(Separator, start);
            // A separator past the closing mark belongs to later text, so the last value ends at
            // close.
            if (next == std::string::npos || next > close) {
                values.push_back(reason.substr(start, close - start));
                break;
            }
            values.push_back(reason.substr(start, next - start));
            start = next + Separator.size();
        }

        out.append(reason, from, open - from);
        if (values.size() <= keep) {
            out.append(reason, open, close + Close.size() - open);
        } else {
            out += "{";
            for (std::size_t i = 0; i < keep; ++i) out += "'" + values[i] + "', ";
            out += "... " + std::to_string(values.size() - keep) + " more}";
        }
        from = close + Close.size();
    }
    // Also copies a list that is opened but not closed.
    out.append(reason, from, std::string::npos);
    return out;
}

}  // namespace zv::xsd
