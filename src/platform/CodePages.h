#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The code pages an encoding name stands for, by their Windows numbers. On
// Linux the GNU C library's converter (iconv) reads these names; Windows has
// no iconv, so there the program converts them itself through the system's
// own code pages, and must read them as iconv does.
namespace zv::platform {

enum class CodePageKind {
    WindowsAnsi,  // windows-125x, windows-874
    Oem,          // the DOS code pages (CP852, CP850, ...)
    Iso,          // ISO-8859-x
    Koi,          // KOI8-R, KOI8-U
    MultiByte,    // the East Asian double-byte code pages
};

struct CodePage {
    unsigned number;
    CodePageKind kind;
    // The names iconv knows it by, in its spelling; the first is the
    // registered one. Letter case does not matter.
    std::vector<const char*> names;

    bool SingleByte() const { return kind != CodePageKind::MultiByte; }
};

// Every code page the program converts without iconv.
const std::vector<CodePage>& KnownCodePages();

// The code page `name` stands for (letter case ignored); nullptr for a name
// not in the list.
const CodePage* CodePageByName(std::string_view name);

// The characters of a single-byte code page's 256 bytes.
using ByteTable = std::array<char32_t, 256>;
// A byte that stands for no character.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// A code page's table as the system (or libxml2) gives it, made to read as
// iconv reads the code page. Windows reads every byte of a single-byte code
// page: one the code page leaves undefined becomes a private-use character,
// or in a windows-125x code page the C1 control of the same number; iconv
// refuses such a byte, and so does the returned table (kNoCharacter). The
// C1 controls of ISO-8859-x are characters of those code pages and stay. A
// few bytes where a table is known to differ from iconv's code page are set
// as iconv reads them.
ByteTable AsIconvReads(const CodePage& codePage, const ByteTable& system);

#ifdef _WIN32
// The system's own conversion (CodePagesWindows.cpp).

// Whether the system has the code page.
bool SystemHasCodePage(unsigned number);

// How Windows (MultiByteToWideChar) reads each byte of a single-byte code
// page; kNoCharacter for a byte it refuses. None when the system lacks the
// code page or it is not a single-byte one.
std::optional<ByteTable> SystemByteTable(unsigned number);

// Turns `bytes` in the code page into UTF-8 as iconv would: a single-byte
// code page through AsIconvReads of the system's table, a multi-byte one
// character by character, each of which must come back to its own bytes.
// On a byte sequence that is no character, false with `badOffset` at it.
bool SystemDecode(const CodePage& codePage, std::string_view bytes, std::string& utf8, std::size_t& badOffset);

// Turns valid UTF-8 into the code page; false when a character has no exact
// place in it (a best-fit or default character is never used) or the result
// would not read back as the same text.
bool SystemEncode(const CodePage& codePage, std::string_view utf8, std::string& bytes);
#endif

}  // namespace zv::platform
