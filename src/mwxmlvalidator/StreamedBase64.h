#pragma once
// The check of an xs:base64Binary value read piece by piece, judged exactly
// as Xerces-C's own decoder judges the whole value (Base64::decode with
// Conf_Schema), but in constant memory: Xerces copies the value twice and
// decodes it into a third buffer, twice over, which for an attachment of
// hundreds of megabytes is more than the call may hold.
#include <cstddef>
#include <cstdint>

namespace mwxv {

class StreamedBase64 {
public:
    // The next characters of the value, after Xerces' whitespace collapse.
    void Add(const char16_t* text, std::size_t length);
    // Whether the value read so far, were it to end here, is valid.
    bool Valid() const;

private:
    bool LastQuadValid() const;

    // Xerces decodes the low byte of each character, and its byte string
    // ends at the first zero byte: what follows is never looked at.
    bool ended_ = false;
    bool any_ = false;
    bool faulty_ = false;  // a fault nothing after it can mend
    bool inSpace_ = false;
    unsigned char quad_[4] = {0, 0, 0, 0};
    int inQuad_ = 0;
    unsigned char last_[4] = {0, 0, 0, 0};
    bool haveLast_ = false;
};

}  // namespace mwxv
