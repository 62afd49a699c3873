#pragma once
#include <cstddef>
#include <string>

namespace zv::xsd {

// libxml2 quotes a whole enumeration in its reason ("... is not an element
// of the set {'0202', '0203', ...}"): for a tax office code that is four
// hundred values in the user's message box. Keeps the first `keep` values of
// every such set longer than that and says how many were left out.
std::string ShortenValueLists(const std::string& reason, std::size_t keep = 10);

}  // namespace zv::xsd
