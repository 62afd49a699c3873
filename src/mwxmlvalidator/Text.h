#pragma once
// Text conversions inside the library. XMLCh is char16_t in Xerces-C 3.2.
#include <xercesc/util/XercesDefs.hpp>

#include <string>
#include <type_traits>

#include "autostring/AutoString.hpp"

namespace mwxv {

static_assert(std::is_same_v<XMLCh, char16_t>, "Xerces-C built with XMLCh as char16_t");

inline std::string ToUtf8(const XMLCh* text) {
    if (text == nullptr) return {};
    return zv::autostring::ToUtf8(text, std::char_traits<char16_t>::length(text));
}

inline std::u16string ToUtf16(const std::string& utf8) { return zv::autostring::ToUtf16(utf8); }

}  // namespace mwxv
