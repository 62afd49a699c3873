#include "CodePages.h"

#include <cctype>

namespace zv::platform {
namespace {

using Kind = CodePageKind;

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

const std::vector<CodePage>& KnownCodePages() {
    // The names as the GNU C library's iconv spells them (`iconv -l`), so a
    // name reads on Windows exactly where it reads on Linux; those that start
    // with a digit ("852") are no encoding names in XML and left out. (In
    // windows-1255 and windows-1258 iconv joins a letter and the accent
    // after it into one character; a byte table reads them as two.)
    static const std::vector<CodePage> pages = {
        {1250, Kind::WindowsAnsi, {"WINDOWS-1250", "CP1250", "MS-EE"}},
        {1251, Kind::WindowsAnsi, {"WINDOWS-1251", "CP1251", "MS-CYRL"}},
        {1252, Kind::WindowsAnsi, {"WINDOWS-1252", "CP1252", "MS-ANSI"}},
        {1253, Kind::WindowsAnsi, {"WINDOWS-1253", "CP1253", "MS-GREEK"}},
        {1254, Kind::WindowsAnsi, {"WINDOWS-1254", "CP1254", "MS-TURK"}},
        {1255, Kind::WindowsAnsi, {"WINDOWS-1255", "CP1255", "MS-HEBR"}},
        {1256, Kind::WindowsAnsi, {"WINDOWS-1256", "CP1256", "MS-ARAB"}},
        {1257, Kind::WindowsAnsi, {"WINDOWS-1257", "CP1257", "WINBALTRIM"}},
        {1258, Kind::WindowsAnsi, {"WINDOWS-1258", "CP1258"}},
        {874, Kind::WindowsAnsi, {"WINDOWS-874", "CP874", "IBM874"}},
        {852, Kind::Oem, {"IBM852", "CP852", "CSPCP852"}},
        {850, Kind::Oem, {"IBM850", "CP850", "CSPC850MULTILINGUAL"}},
        {858, Kind::Oem, {"IBM858", "CP858", "CSPC858MULTILINGUAL"}},
        {437, Kind::Oem, {"IBM437", "CP437", "CSPC8CODEPAGE437"}},
        {775, Kind::Oem, {"IBM775", "CP775", "CSPC775BALTIC"}},
        {855, Kind::Oem, {"IBM855", "CP855"}},
        {857, Kind::Oem, {"IBM857", "CP857"}},
        {866, Kind::Oem, {"IBM866", "CP866"}},
        {20866, Kind::Koi, {"KOI8-R", "KOI8R", "CSKOI8R"}},
        {21866, Kind::Koi, {"KOI8-U", "KOI8U"}},
        {28591, Kind::Iso, {"ISO-8859-1", "ISO8859-1", "ISO88591", "ISO_8859-1", "LATIN1", "L1", "IBM819",
                            "CP819", "ISO-IR-100", "CSISOLATIN1"}},
        {28592, Kind::Iso, {"ISO-8859-2", "ISO8859-2", "ISO88592", "ISO_8859-2", "LATIN2", "L2", "ISO-IR-101",
                            "CSISOLATIN2"}},
        {28593, Kind::Iso, {"ISO-8859-3", "ISO8859-3", "ISO88593", "ISO_8859-3", "LATIN3", "L3"}},
        {28594, Kind::Iso, {"ISO-8859-4", "ISO8859-4", "ISO88594", "ISO_8859-4", "LATIN4", "L4"}},
        {28595, Kind::Iso, {"ISO-8859-5", "ISO8859-5", "ISO88595", "ISO_8859-5", "CYRILLIC"}},
        {28596, Kind::Iso, {"ISO-8859-6", "ISO8859-6", "ISO88596", "ISO_8859-6", "ARABIC"}},
        {28597, Kind::Iso, {"ISO-8859-7", "ISO8859-7", "ISO88597", "ISO_8859-7", "GREEK"}},
        {28598, Kind::Iso, {"ISO-8859-8", "ISO8859-8", "ISO88598", "ISO_8859-8", "HEBREW"}},
        {28599, Kind::Iso, {"ISO-8859-9", "ISO8859-9", "ISO88599", "ISO_8859-9", "LATIN5", "L5"}},
        {28603, Kind::Iso, {"ISO-8859-13", "ISO8859-13", "ISO885913", "LATIN7", "L7"}},
        {28605, Kind::Iso, {"ISO-8859-15", "ISO8859-15", "ISO885915", "ISO_8859-15", "LATIN-9", "LATIN9"}},
        {932, Kind::MultiByte, {"WINDOWS-31J", "CP932", "MS932"}},
        {936, Kind::MultiByte, {"WINDOWS-936", "CP936", "MS936", "GBK"}},
        {949, Kind::MultiByte, {"CP949", "UHC"}},
        {950, Kind::MultiByte, {"CP950"}},
    };
    return pages;
}

const CodePage* CodePageByName(std::string_view name) {
    for (const CodePage& page : KnownCodePages()) {
        for (const char* known : page.names) {
            if (EqualNoCase(name, known)) return &page;
        }
    }
    return nullptr;
}

ByteTable AsIconvReads(const CodePage& codePage, const ByteTable& system) {
    ByteTable table = system;
    for (std::size_t byte = 0x80; byte < table.size(); ++byte) {
        char32_t& c = table[byte];
        const bool privateUse = c >= 0xE000 && c <= 0xF8FF;
        const bool ownC1 = codePage.kind == CodePageKind::WindowsAnsi && byte <= 0x9F && c == byte;
        if (privateUse || ownC1) c = kNoCharacter;
    }
    // Where a table differs from the code page iconv reads: Windows' KOI8-U
    // has KOI8-RU's short u at 0xAE and 0xBE, where KOI8-U keeps box
    // drawings; libxml2's ISO-8859-7 predates the 2003 edition's euro, drachma
    // and ypogegrammeni.
    struct Correction {
        unsigned number;
        unsigned char byte;
        char32_t c;
    };
    static const Correction corrections[] = {
        {21866, 0xAE, 0x255D}, {21866, 0xBE, 0x256C}, {28597, 0xA4, 0x20AC}, {28597, 0xA5, 0x20AF}, {28597, 0xAA, 0x037A},
    };
    for (const Correction& correction : corrections) {
        if (correction.number == codePage.number) table[correction.byte] = correction.c;
    }
    return table;
}

}  // namespace zv::platform
