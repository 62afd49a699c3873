/*
 * Converts settings text between the bytes of a charset and UTF-8, the one form both directions
 * share. CharsetByName or CharsetFromByteOrderMark picks the charset, DecodeToUtf8 reads with it
 * and EncodeFromUtf8 writes with it. UTF-8 and UTF-16 are handled by arithmetic, the single-byte
 * code pages by 128-entry tables, and the remaining encodings by the system's converter.
 * Charset::System does not hold the encoding's name, so the caller must keep the name and pass it
 * to both directions. NextUtf8 is the common check that decides what counts as sound UTF-8.
 */
#include "Charset.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>

#if defined(_WIN32)
#include "platform/CodePages.h"
#elif __has_include(<iconv.h>)
#include <iconv.h>
// Set only off Windows, because the Windows branch is tested first: an iconv.h installed there is
// not used.
#define ZV_HAVE_ICONV 1
#endif

namespace zv::settings {
namespace {

using HighHalf = std::array<std::uint16_t, 128>;

// Code points of bytes 0x80..0xFF. Bytes the code page leaves undefined map
// to the C1 control of the same number, so they survive a round trip.
constexpr HighHalf Windows1250 = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Bytes 0x80..0x9F are C1 controls here, and several letters sit elsewhere than in Windows1250:
// byte 0xB1 is U+0105 in this table, while Windows1250 has U+0105 at 0xB9 and the plus-minus sign
// at 0xB1. Taking one table for the other therefore garbles text without any error.
constexpr HighHalf Iso8859_2 = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087,
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F,
    0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097,
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F,
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// From 0xA0 up each byte is its own code point; only 0x80..0x9F differs from Latin-1. The
// undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their own number.
constexpr HighHalf Windows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// The high half of a single-byte charset; nullptr for Latin-1 (identity)
// and ASCII (none).
const HighHalf* TableOf(Charset charset) {
    // The UTF charsets and System also fall to nullptr, so callers must have dealt with them
    // before they take a null table to mean Latin-1 or ASCII.
    switch (charset) {
    case Charset::Windows1250: return &Windows1250;
    case Charset::Iso8859_2: return &Iso8859_2;
    case Charset::Windows1252: return &Windows1252;
    default: return nullptr;
    }
}

// Folds spellings of one name together for comparison: "ISO_8859-2" and "iso 8859-2" both become
// "iso88592". Other punctuation stays, so a name with a dot or slash matches no alias by accident.
std::string Normalised(std::string_view name) {
    std::string result;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ') continue;
        result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}


// Reads one code point of strict UTF-8 at `pos`; false on a malformed,
// overlong or surrogate sequence.
bool NextUtf8(std::string_view text, std::size_t& pos, char32_t& cp) {
    // The lead byte is read without a bounds check, so `pos` must lie inside the text. `pos` moves
    // only on success, which lets callers report or skip the bad byte; `cp` may hold a partial
    // value after a failure.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        // `minimum` is the smallest code point that needs this length. It catches overlong forms:
        // C0 80 decodes to 0, which is below 0x80 and is refused.
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (pos + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: for C4 85 the lead leaves 0x04, and (0x04 << 6) |
        // 0x05 gives U+0105.
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    pos += length;
    return true;
}

// XML's rule for an encoding name: a letter, then letters, digits, ".",
// "_" and "-". Nothing else reaches the converter, so a name cannot carry
// the converter's own options ("//IGNORE", "//TRANSLIT").
bool IsEncodingName(std::string_view name) {
    // isalpha and isalnum follow the current locale, which may count bytes above 0x7F as letters;
    // the separate 0x80 tests keep the rule to ASCII.
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name.front())) ||
        static_cast<unsigned char>(name.front()) >= 0x80)
        return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || !(std::isalnum(u) || c == '.' || c == '_' || c == '-')) return false;
    }
    return true;
}

#ifdef ZV_HAVE_ICONV
// One conversion by the system's converter; closed when it goes out of scope.
class Converter {
public:
    // iconv_open takes the target encoding first and the source second.
    Converter(const std::string& to, const std::string& from) : cd_(::iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (Valid()) ::iconv_close(cd_);
    }
    // The object owns its descriptor; a copy would close it a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure as -1 cast to iconv_t, not as a null pointer, so the destructor
    // has to make this test too.
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; on a sequence it cannot convert, false with
    // `badOffset` at its first byte.
    bool Run(std::string_view in, std::string& out, std::size_t& badOffset) {
        out.clear();
        // iconv's parameter is not const, though it only moves the pointer and does not write to
        // the input.
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char buffer[4096];
        while (true) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            // A null input at the end lets a stateful encoding close its state.
            const std::size_t done = inLeft > 0 ? ::iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft)
                                                : ::iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
            // The output is taken before the result is looked at, because a call that stops with
            // an error has usually filled part of the buffer already.
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (done != static_cast<std::size_t>(-1)) {
                // Done only when no input is left and the call wrote nothing. For "abc" the first
                // call writes three bytes, so the loop runs again with null input to flush the
                // state; that call writes nothing and ends it.
                if (inLeft == 0 && outPtr == buffer) return true;
                continue;
            }
            // E2BIG only means that the buffer is full: the next turn goes on from `inPtr` with an
            // empty one. Any other error ends the run, and iconv has left `inPtr` at the start of
            // the sequence it could not convert.
            if (errno == E2BIG) continue;
            badOffset = static_cast<std::size_t>(inPtr - in.data());
            return false;
        }
    }

private:
    iconv_t cd_;
};
#endif

bool SystemConverterKnows(const std::string& name) {
#ifdef ZV_HAVE_ICONV
    // Both directions must open, since a file read in this encoding has to be written back in it.
    return Converter("UTF-8", name).Valid() && Converter(name, "UTF-8").Valid();
#elif defined(_WIN32)
    // No iconv: the system's code page for the names iconv gives it.
    const platform::CodePage* page = platform::CodePageByName(name);
    // A name counts only if it maps to a code page and this system has that page installed.
    return page != nullptr && platform::SystemHasCodePage(page->number);
#else
    (void)name;
    return false;
#endif
}

}  // namespace

// After a bad byte only that byte is skipped and reading resumes at the next one, so sound text
// behind it survives: 'A', C4, 'B' gives A, U+FFFD, B. A cut-off three-byte sequence such as E2 82
// gives two replacement characters.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        char32_t cp;
        if (NextUtf8(text, pos, cp)) {
            out.append(text.substr(start, pos - start));
        } else {
            out += "\xEF\xBF\xBD";
            pos = start + 1;
        }
    }
    return out;
}

// The built-in charsets are tried first, so these names work the same whatever the system's
// converter offers. A plain "utf-16" without a byte order is taken as little-endian. The converter
// gets the name as it was spelled, not the normalised form.
std::optional<Charset> CharsetByName(std::string_view name) {
    const std::string n = Normalised(name);
    if (n == "utf8") return Charset::Utf8;
    if (n == "utf16" || n == "utf16le" || n == "ucs2" || n == "unicode") return Charset::Utf16LE;
    if (n == "utf16be") return Charset::Utf16BE;
    if (n == "windows1250" || n == "cp1250" || n == "xcp1250") return Charset::Windows1250;
    if (n == "iso88592" || n == "latin2" || n == "l2" || n == "isoir101") return Charset::Iso8859_2;
    if (n == "windows1252" || n == "cp1252" || n == "xcp1252") return Charset::Windows1252;
    if (n == "iso88591" || n == "latin1" || n == "l1" || n == "isoir100") return Charset::Iso8859_1;
    if (n == "usascii" || n == "ascii") return Charset::UsAscii;
    if (IsEncodingName(name) && SystemConverterKnows(std::string(name))) return Charset::System;
    return std::nullopt;
}

// Except for System, each name given here leads back through CharsetByName to the same charset, so
// a declaration written with it is read as intended. "UTF-16" fits Utf16LE because CharsetByName
// takes the unmarked name as little-endian.
const char* CharsetName(Charset charset) {
    switch (charset) {
    case Charset::Utf8: return "UTF-8";
    case Charset::Utf16LE: return "UTF-16";
    case Charset::Utf16BE: return "UTF-16BE";
    case Charset::Windows1250: return "windows-1250";
    case Charset::Iso8859_2: return "ISO-8859-2";
    case Charset::Windows1252: return "windows-1252";
    case Charset::Iso8859_1: return "ISO-8859-1";
    case Charset::UsAscii: return "US-ASCII";
    case Charset::System: return "UTF-8";
    }
    return "UTF-8";
}

std::string ByteOrderMark(Charset charset) {
    switch (charset) {
    case Charset::Utf8: return "\xEF\xBB\xBF";
    case Charset::Utf16LE: return "\xFF\xFE";
    case Charset::Utf16BE: return "\xFE\xFF";
    // System gets no mark either, whatever encoding its name stands for.
    default: return {};
    }
}

// No mark is the beginning of another, so the order of the tries does not matter. Input shorter
// than a mark just fails to match, and without a match `markLength` is 0, so a caller can skip
// that many bytes in either case.
std::optional<Charset> CharsetFromByteOrderMark(std::string_view bytes, std::size_t& markLength) {
    for (Charset c : {Charset::Utf8, Charset::Utf16LE, Charset::Utf16BE}) {
        const std::string mark = ByteOrderMark(c);
        if (bytes.substr(0, mark.size()) == mark) {
            markLength = mark.size();
            return c;
        }
    }
    markLength = 0;
    return std::nullopt;
}

// `badOffset` is set only on failure, and `utf8` may then hold the part converted so far. In the
// UTF-8 and UTF-16 branches a byte order mark is not skipped but comes out as U+FEFF; a caller
// that does not want it must cut it off first.
bool DecodeToUtf8(std::string_view bytes, Charset charset, std::string& utf8, std::size_t& badOffset,
                  std::string_view systemName) {
    utf8.clear();
    if (charset == Charset::System) {
#ifdef ZV_HAVE_ICONV
        Converter converter("UTF-8", std::string(systemName));
        if (converter.Valid() && converter.Run(bytes, utf8, badOffset)) {
            // What the converter gives must itself be sound.
            for (std::size_t pos = 0; pos < utf8.size();) {
                char32_t cp;
                if (!NextUtf8(utf8, pos, cp)) {
                    // The fault lies in the converter's output, which cannot be traced back to a
                    // place in the input, so the offset is the start.
                    badOffset = 0;
                    return false;
                }
            }
            return true;
        }
        // Run has set the offset itself when it failed; only a converter that did not open leaves
        // it unset.
        if (!converter.Valid()) badOffset = 0;
#elif defined(_WIN32)
        const platform::CodePage* page = platform::CodePageByName(systemName);
        if (page != nullptr && platform::SystemDecode(*page, bytes, utf8, badOffset)) return true;
        if (page == nullptr) badOffset = 0;
#else
        (void)systemName;
        badOffset = 0;
#endif
        return false;
    }
    utf8.reserve(bytes.size());
    if (charset == Charset::Utf8) {
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t start = pos;
            char32_t cp;
            if (!NextUtf8(bytes, pos, cp)) {
                badOffset = start;
                return false;
            }
            utf8.append(bytes.substr(start, pos - start));
        }
        return true;
    }
    if (charset == Charset::Utf16LE || charset == Charset::Utf16BE) {
        const bool little = charset == Charset::Utf16LE;
        // Joins two bytes into a unit in the file's byte order: 05 01 is 0x0105 when
        // little-endian. The caller must make sure that both bytes exist.
        const auto unit = [&](std::size_t i) -> char32_t {
            const auto lo = static_cast<unsigned char>(bytes[i + (little ? 0 : 1)]);
            const auto hi = static_cast<unsigned char>(bytes[i + (little ? 1 : 0)]);
            return static_cast<char32_t>(hi << 8 | lo);
        };
        for (std::size_t pos = 0; pos < bytes.size(); pos += 2) {
            // An odd number of bytes leaves half a unit at the end, which is reported as bad.
            if (pos + 1 >= bytes.size()) {
                badOffset = pos;
                return false;
            }
            char32_t cp = unit(pos);
            if (cp >= 0xD800 && cp <= 0xDBFF && pos + 3 < bytes.size()) {
                const char32_t low = unit(pos + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // U+1F600. The extra step of 2 passes the second unit; the loop passes the
                    // first.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    pos += 2;
                }
            }
            // A joined pair is at least 0x10000, so only a lone surrogate is caught here, and
            // `pos` still points at it.
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                badOffset = pos;
                return false;
            }
            AppendUtf8(utf8, cp);
        }
        return true;
    }
    const HighHalf* table = TableOf(charset);
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
        const auto b = static_cast<unsigned char>(bytes[pos]);
        if (b < 0x80) {
            utf8 += static_cast<char>(b);
        } else if (charset == Charset::UsAscii) {
            badOffset = pos;
            return false;
        } else {
            // Without a table only Latin-1 can get here, and there the byte is the code point.
            AppendUtf8(utf8, table ? (*table)[b - 0x80] : b);
        }
    }
    return true;
}

// On false, `bytes` may hold the text up to the character that failed and must not be written out.
// No byte order mark is added; ByteOrderMark gives it.
bool EncodeFromUtf8(std::string_view utf8, Charset charset, std::string& bytes, std::string_view systemName) {
    bytes.clear();
    if (charset == Charset::System) {
#ifdef ZV_HAVE_ICONV
        // The text is checked first by the same rules as in the other branches, so malformed UTF-8
        // does not depend on what the converter would accept.
        for (std::size_t pos = 0; pos < utf8.size();) {
            char32_t cp;
            if (!NextUtf8(utf8, pos, cp)) return false;
        }
        Converter converter(std::string(systemName), "UTF-8");
        std::size_t ignored = 0;
        return converter.Valid() && converter.Run(utf8, bytes, ignored);
#elif defined(_WIN32)
        for (std::size_t pos = 0; pos < utf8.size();) {
            char32_t cp;
            if (!NextUtf8(utf8, pos, cp)) return false;
        }
        const platform::CodePage* page = platform::CodePageByName(systemName);
        return page != nullptr && platform::SystemEncode(*page, utf8, bytes);
#else
        (void)systemName;
        return false;
#endif
    }
    bytes.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp;
        if (!NextUtf8(utf8, pos, cp)) return false;
        if (charset == Charset::Utf8) {
            AppendUtf8(bytes, cp);
        } else if (charset == Charset::Utf16LE || charset == Charset::Utf16BE) {
            const auto put = [&](char32_t u) {
                const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
                bytes += charset == Charset::Utf16LE ? lo : hi;
                bytes += charset == Charset::Utf16LE ? hi : lo;
            };
            // Above U+FFFF a pair is needed: for U+1F600 the rest is 0xF600, its upper bits 0x3D
            // give D83D and its lower ten bits 0x200 give DE00. Below that one unit is enough, and
            // NextUtf8 has already refused lone surrogates.
            if (cp >= 0x10000) {
                put(0xD800 + ((cp - 0x10000) >> 10));
                put(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                put(cp);
            }
        } else if (cp < 0x80) {
            bytes += static_cast<char>(cp);
        } else {
            // Looks the code point up backwards: U+0105 in Windows-1250 is found at index 57,
            // which gives byte 0x80 + 57 = 0xB9. US-ASCII has no table and is not Latin-1, so a
            // character from 0x80 up fails there.
            const HighHalf* table = TableOf(charset);
            int found = -1;
            if (table) {
                for (int i = 0; i < 128; ++i) {
                    if ((*table)[static_cast<std::size_t>(i)] == cp) found = 0x80 + i;
                }
            } else if (charset == Charset::Iso8859_1 && cp <= 0xFF) {
                found = static_cast<int>(cp);
            }
            if (found < 0) return false;
            bytes += static_cast<char>(found);
        }
    }
    return true;
}

// Does not check its argument: `cp` must be at most 0x10FFFF and no surrogate, or NextUtf8 will
// refuse the bytes later. U+0105 becomes C4 85.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace zv::settings
