#pragma once
#include <cstddef>
#include <string>

namespace zv::messages {

// The most attributes one element may have, and the most namespace
// declarations in force at one element. libxml2 compares each attribute of a
// start tag with every earlier one (and each declaration with the element's
// others), so an element of 200,000 attributes takes over half a minute;
// under this limit a file made of nothing but such elements is read at about
// 0.2 s per MB, where a real document has a few dozen attributes at most.
// Every method and the preparation refuse a document past it.
constexpr std::size_t kMaxAttributes = 1000;

// Why a document is refused at `element` (its name as written).
std::string TooManyAttributesReason(const std::string& element);
std::string TooManyNamespacesReason(const std::string& element);

}  // namespace zv::messages
