#include "ValidatorText.h"

#include <algorithm>

namespace zv::xsd::detail {

namespace {

// White space as the validator tells blank text (XML's four blanks).
bool Blank(const xmlChar* text, int length) {
    for (int i = 0; i < length; ++i) {
        const xmlChar c = text[i];
        if (c != 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return false;
    }
    return true;
}

// Gathered text goes on once it is at least as long as all handed on
// before it, so the validator's copying stays linear in the text's length.
constexpr std::size_t kLeastHandOn = 1u << 20;

}  // namespace

void ValidatorText::Give(bool cdata, const xmlChar* text, int length, long long at) {
    offset_ = at;
    if (cdata)
        sax_->cdataBlock(user_, text, length);
    else
        sax_->characters(user_, text, length);
}

void ValidatorText::GiveGathered() {
    if (gathered_.empty()) return;
    // Gathered pieces are blank text, or the rest of a text whose type
    // takes any piece: handed on as text, NUL-terminated as the parser's own.
    Give(false, reinterpret_cast<const xmlChar*>(gathered_.c_str()), static_cast<int>(gathered_.size()), gatheredAt_);
    given_ += gathered_.size();
    gathered_.clear();
    gatheredAt_ = -1;
}

void ValidatorText::Add(bool cdata, const xmlChar* text, int length, long long at) {
    if (sax_ == nullptr || length <= 0) return;
    const auto gather = [&] {
        if (gathered_.empty()) gatheredAt_ = at;
        gathered_.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    };
    switch (state_) {
    case State::OneByOne:
        Give(cdata, text, length, at);
        return;
    case State::Gathering:
        gather();
        if (gathered_.size() >= std::max(kLeastHandOn, given_)) GiveGathered();
        return;
    case State::Blank:
        if (!cdata && Blank(text, length)) {
            gather();
            return;
        }
        // Blank text raises nothing, whatever the element's type.
        GiveGathered();
        break;
    case State::First:
        break;
    }
    const long long before = reported_;
    Give(cdata, text, length, at);
    if (reported_ != before)
        state_ = State::OneByOne;
    else if (cdata || !Blank(text, length))
        state_ = State::Gathering;
    else
        state_ = State::Blank;
}

void ValidatorText::Flush() {
    if (state_ == State::First) return;
    GiveGathered();
    state_ = State::First;
    given_ = 0;
}

void ValidatorText::Drop() {
    gathered_.clear();
    gathered_.shrink_to_fit();
    gatheredAt_ = -1;
    state_ = State::First;
    given_ = 0;
}

}  // namespace zv::xsd::detail
