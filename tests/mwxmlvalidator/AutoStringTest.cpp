/*
 * Checks the UTF-16 automation strings and their conversion to and from UTF-8: where length and
 * terminator lie in memory, how null, embedded zeros and malformed text are treated, and what a
 * short buffer receives. A string from an Alloc function is owned by the test, which releases it
 * with zvAutoStringFree or FreeAndClear.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "autostring/AutoString.hpp"

namespace {

using zv::autostring::ToUtf16;
using zv::autostring::ToUtf8;

TEST(AutoString, LengthPrefixBeforeTheUnitsAndZeroAfterThem) {
    const std::u16string text = u"Zażółć";
    zvAutoString s = zvAutoStringAlloc(text.data(), text.size());
    ASSERT_NE(s, nullptr);
    uint32_t prefix = 0;
    // The pointer addresses the first unit, and the length lies in the 4 bytes before it. It
    // counts bytes without the terminator: 6 units of 2 bytes give 12.
    std::memcpy(&prefix, reinterpret_cast<const char*>(s) - 4, 4);
    EXPECT_EQ(prefix, 12u);
    EXPECT_EQ(zvAutoStringByteLength(s), 12u);
    EXPECT_EQ(zvAutoStringLength(s), 6u);
    EXPECT_EQ(std::u16string(s, 6), text);
    EXPECT_EQ(s[6], u'\0');
    zvAutoStringFree(s);
}

TEST(AutoString, NullReadsAsEmpty) {
    EXPECT_EQ(zvAutoStringLength(nullptr), 0u);
    EXPECT_EQ(zvAutoStringByteLength(nullptr), 0u);
    EXPECT_EQ(ToUtf8(static_cast<const char16_t*>(nullptr)), "");
    zvAutoStringFree(nullptr);
}

// Embedded zeros are part of the text: the length comes from the prefix.
TEST(AutoString, KeepsEmbeddedZeros) {
    // The explicit 3 is needed: built from the literal alone, the string would end at the zero.
    const std::string utf8("a\0b", 3);
    zvAutoString s = zv::autostring::AllocUtf8(utf8);
    EXPECT_EQ(zvAutoStringLength(s), 3u);
    EXPECT_EQ(ToUtf8(s), utf8);
    zv::autostring::FreeAndClear(s);
    EXPECT_EQ(s, nullptr);
}

TEST(AutoString, Utf8RoundTrip) {
    for (const std::string text : {"", "ASCII only", "Błąd budowy – żółć", "faktura \xF0\x9F\x93\x84 (U+1F4C4)"}) {
        // The empty text is a case of its own: it still yields a real string, not null.
        SCOPED_TRACE(text);
        zvAutoString s = zv::autostring::AllocUtf8(text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(ToUtf8(s), text);
        zvAutoStringFree(s);
    }
    // A character above U+FFFF takes two units, here D83D and DCC4.
    EXPECT_EQ(ToUtf16("\xF0\x9F\x93\x84"), std::u16string(u"\U0001F4C4"));
}

TEST(AutoString, MalformedInputBecomesReplacementCharacters) {
    // Each byte that fits no valid sequence gives one U+FFFD, so the encoded surrogate yields
    // three. The last literal is split because "d" is a hex digit and would join the escape before
    // it.
    struct {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    } const cases[] = {
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated at end", "a\xC5", u"a\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cp1250 byte", "\xB3\xF3" "d\xBC", u"\uFFFD\uFFFDd\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToUtf16(c.utf8), c.utf16);
    }
    // No terminator follows these arrays, so the length must be passed.
    const char16_t loneHigh[] = {u'x', 0xD83D, u'y'};
    EXPECT_EQ(ToUtf8(loneHigh, 3), "x\xEF\xBF\xBDy");
    const char16_t loneLowAtEnd[] = {u'x', 0xDC00};
    EXPECT_EQ(ToUtf8(loneLowAtEnd, 2), "x\xEF\xBF\xBD");
}

// A short buffer gets whole characters only, and the count is of the whole text.
TEST(AutoString, ShortBufferGetsWholeCharactersAndTheFullCount) {
    const std::u16string text = u"aż\U0001F4C4";
    char out[4] = {'#', '#', '#', '#'};
    // The text needs 1 + 2 + 4 = 7 bytes. After "aż" one byte is left, too little for the last
    // character, so the '#' stays and no terminator is written.
    EXPECT_EQ(zvUtf16ToUtf8(text.data(), text.size(), out, sizeof out), 7u);
    EXPECT_EQ(std::string(out, 4), "a\xC5\xBC#");

    char16_t units[2] = {u'#', u'#'};
    // One unit for "a" and two for the pair make 3. The single unit left cannot hold half a pair
    // and stays untouched.
    EXPECT_EQ(zvUtf8ToUtf16("a\xF0\x9F\x93\x84", 5, units, 2), 3u);
    EXPECT_EQ(units[0], u'a');
    EXPECT_EQ(units[1], u'#');
}

}  // namespace
