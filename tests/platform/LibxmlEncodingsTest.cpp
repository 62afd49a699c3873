// The readers the program gives libxml2 for single-byte encodings keep to
// libxml2's contract: within the buffers they are given, refusing a byte
// with no character where it stands, and telling libxml2 how many bytes of
// the file a text came from. An encoding of the test's own exercises them
// on every system; the real names run the same checks through whatever
// reads them there (iconv on Linux).
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "LibxmlTestSupport.h"
#include "platform/LibxmlEncodings.h"

namespace {

using zv::platform::ByteTable;
using zv::test::ReadAs;
using zv::test::StartLibxml;

// ASCII, 0x80 no character, 0x81-0x9F their C1 controls, 0xA0-0xEF two
// bytes of UTF-8 each (U+0100...), 0xF0-0xFF three (U+2100...).
const char* TestEncoding() {
    static const bool added = [] {
        StartLibxml();
        ByteTable table;
        for (unsigned byte = 0; byte < 256; ++byte) {
            table[byte] = byte < 0x80    ? byte
                          : byte == 0x80 ? zv::platform::kNoCharacter
                          : byte < 0xA0  ? byte
                          : byte < 0xF0  ? 0x100 + (byte - 0xA0)
                                         : 0x2100 + (byte - 0xF0);
        }
        return zv::platform::AddLibxmlEncoding({"X-ZV-TEST", "X-ZV-TEST-ALIAS"}, table);
    }();
    EXPECT_TRUE(added);
    return "X-ZV-TEST";
}

TEST(LibxmlEncodings, ReadsThroughTheTableUnderEveryName) {
    const std::string bytes = "a\x81\xA0\xEF\xF0\xFF";
    const std::string utf8 = "a\xC2\x81\xC4\x80\xC5\x8F\xE2\x84\x80\xE2\x84\x8F";
    EXPECT_EQ(ReadAs(TestEncoding(), bytes).text, utf8);
    EXPECT_EQ(ReadAs("x-zv-test-alias", bytes).text, utf8);
}

// Neither direction writes past the room it is given nor consumes what it
// could not write; what did not fit is left for the next call.
TEST(LibxmlEncodings, NeverWritesPastTheRoomItIsGiven) {
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(TestEncoding());
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->input, nullptr);
    ASSERT_NE(handler->output, nullptr);

    unsigned char out[8];
    std::memset(out, '#', sizeof out);
    const unsigned char in[] = {'a', 0xF0, 'b'};  // 0xF0 takes three bytes
    int inlen = 3, outlen = 3;
    EXPECT_EQ(handler->input(out, &outlen, in, &inlen), -1);
    EXPECT_EQ(inlen, 1);
    EXPECT_EQ(outlen, 1);
    EXPECT_EQ(out[1], '#');

    const unsigned char text[] = {0xC4, 0x80, 'z'};  // U+0100, z
    inlen = 3, outlen = 1;
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(handler->output(out, &outlen, text, &inlen), -1);
    EXPECT_EQ(inlen, 2);
    EXPECT_EQ(outlen, 1);
    EXPECT_EQ(out[0], 0xA0);
    EXPECT_EQ(out[1], '#');
}

struct Refusal {
    const char* encoding;
    std::string undefined;  // a byte the encoding leaves undefined
};

// A byte with no character ends the reading where it stands, with libxml2's
// conversion error, as iconv has it on Linux (libxml2's own ISO-8859-x
// readers would stall there instead).
TEST(LibxmlEncodings, AByteWithoutACharacterIsRefusedWhereItStands) {
    const Refusal cases[] = {{TestEncoding(), "\x80"}, {"windows-1250", "\x98"}, {"ISO-8859-3", "\xA5"}};
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.encoding);
        EXPECT_EQ(ReadAs(c.encoding, "ab" + c.undefined + "cd").text, std::nullopt);
        const std::string document = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>\n<a>x" +
                                     c.undefined + "</a>\n";
        std::vector<std::pair<int, int>> errors;  // domain, code
        xmlSetStructuredErrorFunc(&errors, [](void* list, xmlErrorPtr error) {
            static_cast<std::vector<std::pair<int, int>>*>(list)->emplace_back(error->domain, error->code);
        });
        xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr, 0);
        StartLibxml();
        EXPECT_EQ(doc, nullptr);
        xmlFreeDoc(doc);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front(), std::make_pair(static_cast<int>(XML_FROM_I18N), static_cast<int>(XML_I18N_CONV_FAILED)));
    }
}

// The byte of the file libxml2 stands at, asked at each element named "here".
std::vector<long> OffsetsOfHere(const std::string& document) {
    struct Seen {
        xmlParserCtxtPtr context = nullptr;
        std::vector<long> offsets;
    } seen;
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = [](void* self, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
                            int, const xmlChar**) {
        auto* s = static_cast<Seen*>(self);
        if (std::strcmp(reinterpret_cast<const char*>(name), "here") == 0)
            s->offsets.push_back(xmlByteConsumed(s->context));
    };
    // Pushed in the pieces the program reads a file in.
    const std::size_t piece = 256 * 1024;
    seen.context = xmlCreatePushParserCtxt(&sax, &seen, document.data(), 4, nullptr);
    for (std::size_t at = 4; at < document.size(); at += piece) {
        const std::size_t n = std::min(piece, document.size() - at);
        xmlParseChunk(seen.context, document.data() + at, static_cast<int>(n), 0);
    }
    xmlParseChunk(seen.context, nullptr, 0, 1);
    EXPECT_TRUE(seen.context->wellFormed);
    xmlFreeParserCtxt(seen.context);
    return seen.offsets;
}

struct Placed {
    const char* encoding;
    std::string letters;  // bytes of letters beyond ASCII in the encoding
};

// Where much decoded text is still to be parsed (more than libxml2's
// 32,000-byte buffer for counting it back), the offset is still the file's
// byte: the same as in the same bytes with ASCII letters read as UTF-8.
// libxml2's own ISO-8859-x writer overflowed that buffer and the process
// died.
TEST(LibxmlEncodings, AnOffsetCountsTheFilesBytesWhateverFollows) {
    const Placed cases[] = {{TestEncoding(), "\xA5\xF3"}, {"ISO-8859-2", "\xB1\xEA"}, {"windows-1250", "\xB9\xEA"},
                            {"CP852", "\xA5\xA9"}};
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.encoding);
        // The declarations are made as long, so the same bytes stand at the same offsets.
        const auto document = [&](const std::string& encoding, const std::string& letters) {
            const std::string pad(std::strlen(c.encoding) - encoding.size(), ' ');
            std::string text = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"" + pad + "?>\n<a><here/>";
            for (int i = 0; i < 60000; ++i) text += "<w>" + letters + "</w>\n";
            text += "<here/>";
            for (int i = 0; i < 60000; ++i) text += "<w>" + letters + "</w>\n";
            return text + "<here/></a>\n";
        };
        const std::vector<long> expected = OffsetsOfHere(document("UTF-8", std::string(c.letters.size(), 'x')));
        ASSERT_EQ(expected.size(), 3u);
        EXPECT_EQ(OffsetsOfHere(document(c.encoding, c.letters)), expected);
    }
}

}  // namespace
