// libxml2 reads the single-byte code pages under every name iconv knows them
// by, byte for byte as the GNU C library's iconv reads them: on Linux through
// iconv itself, on Windows (no iconv) through the program's own handlers.
#include <gtest/gtest.h>

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <cctype>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "LibxmlTestSupport.h"
#include "platform/CodePages.h"

namespace {

using zv::test::ReadAs;
using zv::test::ReadOutcome;

// How iconv reads a code page's bytes 0x80-0xFF; a byte below reads as itself.
struct IconvTable {
    std::string name;
    std::vector<std::optional<char32_t>> high;  // nullopt: refused
};

std::vector<IconvTable> IconvTables() {
    std::ifstream in(std::string(ZV_TEST_DATA) + "/encodings/iconv-tables.txt");
    std::vector<IconvTable> tables;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        IconvTable table;
        fields >> table.name;
        for (std::string field; fields >> field;)
            table.high.push_back(field == "-" ? std::nullopt : std::optional<char32_t>(std::stoul(field, nullptr, 16)));
        tables.push_back(table);
    }
    return tables;
}

// A code page the system lacks cannot be read there (Wine has no IBM858);
// that says nothing of the program.
bool SystemLacks(const std::string& name) {
#ifdef _WIN32
    const zv::platform::CodePage* page = zv::platform::CodePageByName(name);
    if (page == nullptr || page->kind == zv::platform::CodePageKind::Iso ||
        zv::platform::SystemHasCodePage(page->number))
        return false;
    std::cout << "The system has no code page " << page->number << " (" << name << ")\n";
    return true;
#else
    (void)name;
    return false;
#endif
}

std::string Hex(unsigned value) {
    std::ostringstream text;
    text << std::uppercase << std::hex << value;
    return text.str();
}

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(LibxmlReading, EveryByteReadsAsIconvReadsIt) {
    const std::vector<IconvTable> tables = IconvTables();
    ASSERT_GT(tables.size(), 20u);
    for (const IconvTable& table : tables) {
        SCOPED_TRACE(table.name);
        if (SystemLacks(table.name)) continue;
        ASSERT_EQ(table.high.size(), 128u);
        std::string wrong;
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::optional<char32_t> expected = byte < 0x80 ? std::optional<char32_t>(byte) : table.high[byte - 0x80];
            const ReadOutcome got = ReadAs(table.name.c_str(), std::string(1, static_cast<char>(byte)));
            if (!got.known) {
                wrong = " the name is unknown";
                break;
            }
            if (expected && (!got.text || *got.text != Utf8(*expected)))
                wrong += " 0x" + Hex(byte) + (got.text ? " is not U+" + Hex(*expected) : " refused");
            if (!expected && got.text) wrong += " 0x" + Hex(byte) + " read, which iconv refuses";
        }
        EXPECT_EQ(wrong, "");
    }
}

// Bytes a code page reads as characters under its first name: every other
// name (in any letter case) reads them alike.
TEST(LibxmlReading, EveryNameOfACodePageReadsAlike) {
    for (const zv::platform::CodePage& page : zv::platform::KnownCodePages()) {
        if (!page.SingleByte()) continue;
        const char* first = page.names.front();
        SCOPED_TRACE(first);
        if (SystemLacks(first)) continue;
        std::string sample = "A";
        for (unsigned byte = 0x80; byte < 256; ++byte) {
            const std::string one(1, static_cast<char>(byte));
            if (ReadAs(first, one).text) sample += one;
        }
        const ReadOutcome expected = ReadAs(first, sample);
        ASSERT_TRUE(expected.known);
        ASSERT_TRUE(expected.text);
        for (const char* name : page.names) {
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (const std::string& spelling : {std::string(name), lower}) {
                const ReadOutcome got = ReadAs(spelling.c_str(), sample);
                EXPECT_TRUE(got.known) << spelling;
                EXPECT_EQ(got.text, expected.text) << spelling;
            }
        }
    }
}

}  // namespace
