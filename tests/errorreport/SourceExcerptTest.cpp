/*
 * Checks that an excerpt of a file, asked for by byte offset and line number, holds the right
 * lines and that its mark is the error's position within the text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "SourceExcerpt.h"

namespace zv::errorreport {
namespace {

const std::string Fixture = std::string(ZV_TEST_DATA) + "/errorreport/mixed-line-ends.xml";

TEST(SourceExcerpt, LinesAroundTheErrorWithEveryKindOfLineEnd) {
    // "12,50" on line 5 starts at byte 42.
    const SourceExcerpt excerpt = ReadSourceExcerpt(Fixture, 42, 5, 2);
    EXPECT_EQ(excerpt.firstLine, 3);
    EXPECT_EQ(excerpt.text, "line three\n<a>\n  <K_19>12,50</K_19>\n</a>\nafter 1");
    EXPECT_EQ(excerpt.text.substr(excerpt.mark, 5), "12,50");
    EXPECT_FALSE(excerpt.cutBefore);
    EXPECT_FALSE(excerpt.cutAfter);

    const SourceExcerpt whole = ReadSourceExcerpt(Fixture, 42, 5, 10);
    EXPECT_EQ(whole.firstLine, 1);
    EXPECT_EQ(whole.text.substr(0, 10), "line one\r\n");
}

TEST(SourceExcerpt, AOneLineDocumentGivesAPieceAroundTheError) {
    const std::string path = ::testing::TempDir() + "/one-line.xml";
    {
        // The inner block closes the stream, so the data is written out before it is read.
        std::ofstream out(path, std::ios::binary);
        out << "<a>" << std::string(100000, 'x') << "<b>BAD</b>" << std::string(100000, 'y') << "</a>";
    }
    // BAD starts at 3 + 100000 + 3 = 100006; the limit of 200 gives a piece of 400 bytes.
    const SourceExcerpt excerpt = ReadSourceExcerpt(path, 100006, 1, 6, 200);
    EXPECT_EQ(excerpt.firstLine, 1);
    EXPECT_TRUE(excerpt.cutBefore);
    EXPECT_TRUE(excerpt.cutAfter);
    EXPECT_EQ(excerpt.text.size(), 400u);
    EXPECT_EQ(excerpt.text.substr(excerpt.mark, 3), "BAD");
    std::remove(path.c_str());
}

TEST(SourceExcerpt, AMissingFileIsAnError) {
    EXPECT_THROW(ReadSourceExcerpt(Fixture + ".missing", 0, 1), std::runtime_error);
}

}  // namespace
}  // namespace zv::errorreport
