// The settings file's encodings beyond the program's own tables go through
// the system's converter: iconv on Linux, the system's code pages on
// Windows. Both read and write the same bytes and refuse the same things.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Charset.h"

namespace {

using zv::settings::Charset;
using zv::settings::CharsetByName;
using zv::settings::DecodeToUtf8;
using zv::settings::EncodeFromUtf8;

struct Sample {
    const char* name;
    std::string utf8;
    std::string bytes;
};

TEST(CharsetSystem, TextComesBackAsTheSameBytes) {
    const Sample samples[] = {
        {"CP852", "Zażółć gęślą jaźń ŁÓDŹ", "Za\xBE\xA2\x88\x86 g\xA9\x98l\xA5 ja\xAB\xE4 \x9D\xE0\x44\x8D"},
        {"ibm852", "Ćma", "\x8Fma"},
        {"IBM850", "Café Müller", "Caf\x82 M\x81ller"},
        {"KOI8-R", "Привет", "\xF0\xD2\xC9\xD7\xC5\xD4"},
        {"windows-1251", "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {"ISO-8859-15", "€ œ", "\xA4 \xBD"},
        {"windows-1257", "Łódź", "\xD9\xF3\x64\xEA"},
        {"CP932", "日本", "\x93\xFA\x96\x7B"},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(CharsetByName(s.name), Charset::System);
        std::string bytes;
        EXPECT_TRUE(EncodeFromUtf8(s.utf8, Charset::System, bytes, s.name));
        EXPECT_EQ(bytes, s.bytes);
        std::string utf8;
        std::size_t bad = 99;
        EXPECT_TRUE(DecodeToUtf8(s.bytes, Charset::System, utf8, bad, s.name));
        EXPECT_EQ(utf8, s.utf8);
    }
}

TEST(CharsetSystem, NamesNothingConvertsAreRefused) {
    for (const char* name : {"X-NO-SUCH-CODE-PAGE", "CP852//TRANSLIT", "cp-852"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CharsetByName(name), std::nullopt);
    }
}

// A character with no exact place in the encoding is no best fit and no
// default character: the writer refuses (and the file becomes UTF-8).
TEST(CharsetSystem, ACharacterTheEncodingLacksIsNotWritten) {
    const Sample samples[] = {
        {"KOI8-R", "Łódź", ""},
        {"IBM850", "Zażółć", ""},
        {"windows-1251", "\xC2\x98", ""},  // U+0098: a byte that is no character in windows-1251
        {"CP932", "ł", ""},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        std::string bytes = "left over";
        EXPECT_FALSE(EncodeFromUtf8(s.utf8, Charset::System, bytes, s.name)) << bytes;
    }
}

// Bytes that stand for no character are refused where they stand.
TEST(CharsetSystem, BytesWithoutACharacterAreRefusedWhereTheyStand) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t at;
    } cases[] = {
        {"windows-1251", "ab\x98", 2},
        {"windows-1253", "a\xAA", 1},
        {"CP932", "\x93\xFA\x82", 2},  // a lead byte without its second
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string utf8;
        std::size_t bad = 99;
        EXPECT_FALSE(DecodeToUtf8(c.bytes, Charset::System, utf8, bad, c.name));
        EXPECT_EQ(bad, c.at);
    }
}

}  // namespace
