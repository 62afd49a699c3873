#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zv::errorreport {

// SHA-256 (FIPS 180-4), fed in pieces: a report names the checked file and
// each schema by its digest, so the filing can be matched to it later.
class Sha256 {
public:
    Sha256();
    void Update(const void* data, std::size_t size);
    void Update(const std::string& bytes) { Update(bytes.data(), bytes.size()); }
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string HexDigest();

private:
    void Block(const std::uint8_t* block);
    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;
};

// The digest of a whole file; empty when it cannot be read. `size` gets its length.
std::string FileSha256(const std::string& path, std::uint64_t* size = nullptr);

}  // namespace zv::errorreport
