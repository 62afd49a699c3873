#pragma once
#include <cstddef>
#include <string>

namespace zv::messages {

// The most attributes one element may have, and the most namespace
// declarations in force at one element. libxml2 compares each attribute of a
// start tag with every earlier one (and each declaration with the element's
// others), so one element of 200,000 attributes (2 MB) took 9 s a pass.
// Under this limit a file of nothing but elements at it is read at about
// 0.025 s per MB (10,000 would make it 0.17 s), where a real document has a
// few dozen attributes at most. Every method and the preparation refuse a
// document past it.
constexpr std::size_t kMaxAttributes = 1000;

// The most attributes a DTD may give a default value for one element. Each
// is added to every such element, however short (`<x/>`), and compared
// with the others: with 1000 of them a file of 2 MB took two minutes; with
// 32 a file of nothing but such elements (10 MB, 2 million of them) takes
// the preparation 1 s and a method 2.5 s.
constexpr std::size_t kMaxDefaultedAttributes = 32;

// Why a document is refused at `element` (its name as written).
std::string TooManyAttributesReason(const std::string& element);
std::string TooManyNamespacesReason(const std::string& element);
std::string TooManyDefaultsReason(const std::string& element);

}  // namespace zv::messages
