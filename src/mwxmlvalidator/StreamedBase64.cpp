#include "StreamedBase64.h"

namespace mwxv {

namespace {

// The value of a base64 digit, or -1.
int DigitOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsDigit(unsigned char c) { return DigitOf(c) >= 0; }

}  // namespace

void StreamedBase64::Add(const char16_t* text, std::size_t length) {
    for (std::size_t i = 0; i < length && !ended_; ++i) {
        const auto c = static_cast<unsigned char>(text[i] & 0xFF);
        if (c == 0) {
            ended_ = true;
            break;
        }
        const bool first = !any_;
        any_ = true;
        if (c == ' ') {
            // No space first, none doubled (none last: see Valid).
            if (first || inSpace_) faulty_ = true;
            inSpace_ = true;
            continue;
        }
        inSpace_ = false;
        quad_[inQuad_++] = c;
        if (inQuad_ < 4) continue;
        inQuad_ = 0;
        // Every quadruplet but the last is four digits.
        if (haveLast_) {
            for (unsigned char d : last_)
                if (!IsDigit(d)) faulty_ = true;
        }
        for (int k = 0; k < 4; ++k) last_[k] = quad_[k];
        haveLast_ = true;
    }
}

bool StreamedBase64::LastQuadValid() const {
    const unsigned char d1 = last_[0], d2 = last_[1], d3 = last_[2], d4 = last_[3];
    if (!IsDigit(d1) || !IsDigit(d2)) return false;
    if (IsDigit(d3) && IsDigit(d4)) return true;
    // Padding leaves the bits it drops zero.
    if (d3 == '=' && d4 == '=') return (DigitOf(d2) & 0xF) == 0;
    if (IsDigit(d3) && d4 == '=') return (DigitOf(d3) & 0x3) == 0;
    return false;
}

bool StreamedBase64::Valid() const {
    return !faulty_ && !inSpace_ && inQuad_ == 0 && haveLast_ && LastQuadValid();
}

}  // namespace mwxv
