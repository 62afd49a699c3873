#include <gtest/gtest.h>

#include <string>

#include "files/FindByte.h"

namespace {

struct Case {
    std::size_t length;
    std::size_t at;  // length: not there
    char byte;
};

}  // namespace

// The first occurrence, wherever it falls against 16-byte steps and the
// tail, a byte with the high bit set, and none at all.
TEST(FindByte, FindsTheFirstOccurrenceOrNone) {
    const Case cases[] = {{0, 0, '\n'},   {1, 0, '\n'},   {15, 14, '\n'}, {16, 15, '\r'}, {17, 16, '\n'},
                          {40, 31, '\n'}, {40, 32, '\n'}, {40, 40, '\n'}, {100, 99, '\xc5'}, {33, 33, '\r'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.at);
        std::string text(c.length + 1, 'a');
        if (c.at < c.length) text[c.at] = c.byte;
        // Past the length it must not look.
        text[c.length] = c.byte;
        if (c.at + 3 < c.length) text[c.at + 3] = c.byte;
        const char* found = zv::files::FindByte(text.data(), c.byte, c.length);
        if (c.at < c.length)
            EXPECT_EQ(found, text.data() + c.at);
        else
            EXPECT_EQ(found, nullptr);
    }
}
