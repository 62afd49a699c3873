// The system's own code-page conversion, where there is no iconv.
#include "CodePages.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <climits>

namespace zv::platform {
namespace {

// Converts text between a code page and UTF-8, by way of the UTF-16 that the Windows calls work
// in. To decode a single-byte code page, it asks the system about each of the 256 byte values,
// passes that table through AsIconvReads and looks up each input byte in it. A multi-byte code
// page is cut into characters of one or two bytes, each proved by a round trip. Encoding lets the
// system write the bytes, then runs them through SystemDecode and compares, so it yields only what
// decoding reads back. Nothing is cached between calls.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 units as UTF-8; false on a lone surrogate.
bool AppendUtf16(std::string& out, const wchar_t* units, int count) {
    for (int i = 0; i < count; ++i) {
        char32_t c = static_cast<char16_t>(units[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // The low half is consumed here by ++i. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(units[++i]) - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Units converted before the lone surrogate stay in `out`.
            return false;
        }
        AppendUtf8(out, c);
    }
    return true;
}

// One character of a multi-byte code page: its bytes read with the system's
// converter must give a character that the converter writes as exactly
// those bytes again.
bool ReadOneCharacter(UINT number, const char* bytes, int length, std::string& utf8) {
    wchar_t units[4];
    // With MB_ERR_INVALID_CHARS the call returns 0 for bytes that are no character, instead of
    // putting a substitute in their place.
    const int count = ::MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, bytes, length, units, 4);
    if (count <= 0) return false;
    char back[8];
    BOOL usedDefault = FALSE;
    const int written = ::WideCharToMultiByte(number, WC_NO_BEST_FIT_CHARS, units, count, back, sizeof back, nullptr,
                                              &usedDefault);
    // A failed call returns 0, which differs from any `length` passed here (1 or 2), so the bytes
    // are compared only when the counts agree.
    if (usedDefault || written != length || std::string_view(back, written) != std::string_view(bytes, length))
        return false;
    return AppendUtf16(utf8, units, count);
}

}  // namespace

bool SystemHasCodePage(unsigned number) { return ::IsValidCodePage(number) != 0; }

std::optional<ByteTable> SystemByteTable(unsigned number) {
    CPINFO info;
    if (!::IsValidCodePage(number) || !::GetCPInfo(number, &info) || info.MaxCharSize != 1) return std::nullopt;
    ByteTable table;
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        const char in = static_cast<char>(byte);
        wchar_t out[2];
        const int count = ::MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &in, 1, out, 2);
        // A refused byte gives count 0; one that gave two units would not fit an entry, so both
        // become kNoCharacter.
        table[byte] = count == 1 ? static_cast<char32_t>(static_cast<char16_t>(out[0])) : kNoCharacter;
    }
    return table;
}

bool SystemDecode(const CodePage& codePage, std::string_view bytes, std::string& utf8, std::size_t& badOffset) {
    // Cleared before `bytes` is read, so `bytes` must not view this same string.
    utf8.clear();
    if (codePage.SingleByte()) {
        const std::optional<ByteTable> system = SystemByteTable(codePage.number);
        if (!system) {
            // Offset 0 also reports a code page that gives no table, so even empty input fails
            // here.
            badOffset = 0;
            return false;
        }
        const ByteTable table = AsIconvReads(codePage, *system);
        utf8.reserve(bytes.size());
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            const char32_t c = table[static_cast<unsigned char>(bytes[at])];
            if (c == kNoCharacter) {
                // `utf8` keeps the characters decoded before this offset.
                badOffset = at;
                return false;
            }
            AppendUtf8(utf8, c);
        }
        return true;
    }
    if (!::IsValidCodePage(codePage.number)) {
        badOffset = 0;
        return false;
    }
    for (std::size_t at = 0; at < bytes.size();) {
        const int length = ::IsDBCSLeadByteEx(codePage.number, static_cast<BYTE>(bytes[at])) ? 2 : 1;
        // The length test comes first, so a lead byte at the very end is never read past: in three
        // bytes with a lead byte at offset 2, 2 + 2 > 3 and badOffset is 2.
        if (at + static_cast<std::size_t>(length) > bytes.size() ||
            !ReadOneCharacter(codePage.number, bytes.data() + at, length, utf8)) {
            badOffset = at;
            return false;
        }
        at += static_cast<std::size_t>(length);
    }
    return true;
}

bool SystemEncode(const CodePage& codePage, std::string_view utf8, std::string& bytes) {
    bytes.clear();
    // The Windows calls treat a length of zero as an error, so empty text is answered here.
    if (utf8.empty()) return ::IsValidCodePage(codePage.number) != 0;
    // The calls count in int. UTF-16 has no more units than the UTF-8 has bytes, so at two bytes a
    // unit the result still fits.
    if (utf8.size() > static_cast<std::size_t>(INT_MAX / 2)) return false;
    const int inLength = static_cast<int>(utf8.size());
    // Without an output buffer the call only measures; malformed UTF-8 gives 0.
    const int unitCount = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inLength, nullptr, 0);
    if (unitCount <= 0) return false;
    std::wstring units(static_cast<std::size_t>(unitCount), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inLength, units.data(), unitCount);
    BOOL usedDefault = FALSE;
    // This measuring pass already reports through usedDefault a character the code page lacks,
    // before anything is written.
    const int size =
        ::WideCharToMultiByte(codePage.number, WC_NO_BEST_FIT_CHARS, units.data(), unitCount, nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault) return false;
    bytes.assign(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage.number, WC_NO_BEST_FIT_CHARS, units.data(), unitCount, bytes.data(), size, nullptr,
                          &usedDefault);
    // Exactly the same text must read back: a character that only a byte
    // iconv refuses stands for (U+0098 in windows-1250) has no place either.
    std::string again;
    std::size_t ignored = 0;
    if (usedDefault || !SystemDecode(codePage, bytes, again, ignored) || again != utf8) {
        // A failed encoding leaves `bytes` empty, never a partial or altered text.
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace zv::platform
