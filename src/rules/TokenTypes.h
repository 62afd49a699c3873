#pragma once
#include <string>
#include <unordered_map>

namespace zv::rules {

// Which elements hold a value of a white-space-collapsing type (xs:token and
// the types derived from it), by local name, with the type's maxLength (0:
// none). Only names whose every declaration in the schema has such a type are
// listed, so a name never stands for two kinds of value.
class TokenTypes {
public:
    void Add(const std::string& localName, long long maxLength) { names_[localName] = maxLength; }
    // A name declared elsewhere with another type: never listed.
    void Exclude(const std::string& localName) { excluded_[localName] = true; }

    // The maxLength of a listed name (0 none); -1 when it is not listed.
    long long MaxLengthOf(const std::string& localName) const {
        if (excluded_.count(localName) != 0) return -1;
        const auto found = names_.find(localName);
        return found == names_.end() ? -1 : found->second;
    }
    bool Empty() const { return names_.empty(); }
    const std::unordered_map<std::string, long long>& Names() const { return names_; }

private:
    std::unordered_map<std::string, long long> names_;
    std::unordered_map<std::string, bool> excluded_;
};

}  // namespace zv::rules
