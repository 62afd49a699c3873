/*
 * Checks Sha256 against published digests with the input fed whole, byte by byte and in large
 * pieces, and FileSha256 on a real file and a missing one. The digest must depend only on the
 * bytes, not on how Update receives them.
 */
#include <gtest/gtest.h>

#include "Sha256.h"

namespace zv::errorreport {
namespace {

TEST(Sha256, KnownDigestsWhateverThePieces) {
    Sha256 empty;
    EXPECT_EQ(empty.HexDigest(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    Sha256 abc;
    abc.Update("abc");
    EXPECT_EQ(abc.HexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the padding spills into a second block; fed byte by byte.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    Sha256 pieces;
    for (char c : two) pieces.Update(&c, 1);
    EXPECT_EQ(pieces.HexDigest(), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    Sha256 million;
    const std::string a(1000, 'a');
    // 1000 is no multiple of the 64-byte block: the first piece leaves 40 bytes over, which must
    // carry into the next call.
    for (int i = 0; i < 1000; ++i) million.Update(a);
    EXPECT_EQ(million.HexDigest(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, AFileByItsContentAndSize) {
    std::uint64_t size = 0;
    EXPECT_EQ(FileSha256(std::string(ZV_TEST_DATA) + "/errorreport/mixed-line-ends.xml", &size).size(), 64u);
    EXPECT_EQ(size, 76u);
    // A file that cannot be read gives an empty string, and the size argument may be left out.
    EXPECT_EQ(FileSha256(std::string(ZV_TEST_DATA) + "/errorreport/none.xml"), "");
}

}  // namespace
}  // namespace zv::errorreport
