#pragma once
// C++ conveniences over the automation strings' C interface. Everything here
// is inline: no C++ type crosses the shared library's border.
#include <string>
#include <string_view>

#include "autostring/AutoString.h"

namespace zv::autostring {

inline std::string ToUtf8(const char16_t* units, size_t length) {
    std::string out(zvUtf16ToUtf8(units, length, nullptr, 0), '\0');
    zvUtf16ToUtf8(units, length, out.data(), out.size());
    return out;
}

// The text of an automation string; null reads as "".
inline std::string ToUtf8(const char16_t* text) { return ToUtf8(text, zvAutoStringLength(text)); }

inline std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out(zvUtf8ToUtf16(utf8.data(), utf8.size(), nullptr, 0), u'\0');
    zvUtf8ToUtf16(utf8.data(), utf8.size(), out.data(), out.size());
    return out;
}

// A new automation string holding `utf8`; the caller frees it (null when out of memory).
inline zvAutoString AllocUtf8(std::string_view utf8) { return zvAutoStringAllocUtf8(utf8.data(), utf8.size()); }

// Frees `text` and sets it to null.
inline void FreeAndClear(zvAutoString& text) {
    zvAutoStringFree(text);
    text = nullptr;
}

}  // namespace zv::autostring
