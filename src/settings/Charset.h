#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zv::settings {

// The character sets a settings file may be read and written in. The
// Polish and Western single-byte code pages are plain 256-entry tables that
// keep every byte (an unassigned one stands for the C1 control of its
// number), so files in them come back byte for byte on any platform. Every
// other encoding the system's converter knows is `System`, converted by its
// name: iconv, or on Windows, which has none, the system's code page for each
// name iconv gives one (platform::KnownCodePages), such as CP852 or KOI8-R.
enum class Charset { Utf8, Utf16LE, Utf16BE, Windows1250, Iso8859_2, Windows1252, Iso8859_1, UsAscii, System };

// The charset an encoding name stands for (letter case ignored, the usual
// aliases accepted): one of the tables, else System when the system's
// converter knows the name; nullopt for a name nothing here can convert or
// that is no encoding name by XML's rule.
std::optional<Charset> CharsetByName(std::string_view name);

// The registered name written into a new declaration for the charset
// ("UTF-8" for System, which has no name of its own).
const char* CharsetName(Charset charset);

// The byte order mark that precedes a file in this charset; empty for the
// single-byte ones.
std::string ByteOrderMark(Charset charset);

// The charset a byte order mark at the start of `bytes` announces, and the
// mark's length.
std::optional<Charset> CharsetFromByteOrderMark(std::string_view bytes, std::size_t& markLength);

// Turns `bytes` into UTF-8. On a byte sequence that is not valid in the
// charset, returns false with `badOffset` at its first byte. `systemName`
// names the encoding for Charset::System.
bool DecodeToUtf8(std::string_view bytes, Charset charset, std::string& utf8, std::size_t& badOffset,
                  std::string_view systemName = {});

// Turns UTF-8 text into the charset. Returns false when the text holds a
// character the charset cannot represent (or is not valid UTF-8).
bool EncodeFromUtf8(std::string_view utf8, Charset charset, std::string& bytes, std::string_view systemName = {});

// The text with every byte that starts no valid UTF-8 sequence replaced by
// U+FFFD, so that what is written can always be read again.
std::string ValidUtf8(std::string_view text);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace zv::settings
