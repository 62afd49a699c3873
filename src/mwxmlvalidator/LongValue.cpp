#include "LongValue.h"

#include <xercesc/validators/datatype/DatatypeValidator.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>
#include <xercesc/validators/schema/SchemaValidator.hpp>

#include <string>

#include "Text.h"
#include "messages/ReasonText.h"

namespace mwxv {

namespace {

// The schema validator's buffer of the element's text: a private member,
// named through an explicit instantiation (the one place C++ lets code name
// a private member).
using TextBuffer = xercesc::XMLBuffer xercesc::SchemaValidator::*;
TextBuffer TextBufferOf(const xercesc::SchemaValidator*);
template <TextBuffer member>
struct TextBufferAccess {
    friend TextBuffer TextBufferOf(const xercesc::SchemaValidator*) { return member; }
};
template struct TextBufferAccess<&xercesc::SchemaValidator::fDatatypeBuffer>;

// The facets a type defines itself: a protected member, named the same way.
using FacetsDefined = int (xercesc::DatatypeValidator::*)() const;
FacetsDefined FacetsDefinedOf(const xercesc::DatatypeValidator*);
template <FacetsDefined member>
struct FacetsDefinedAccess {
    friend FacetsDefined FacetsDefinedOf(const xercesc::DatatypeValidator*) { return member; }
};
template struct FacetsDefinedAccess<&xercesc::DatatypeValidator::getFacetsDefined>;

// The facets whose check needs the whole value (or its exact length).
constexpr int kValueFacets = xercesc::DatatypeValidator::FACET_PATTERN | xercesc::DatatypeValidator::FACET_LENGTH |
                             xercesc::DatatypeValidator::FACET_MINLENGTH |
                             xercesc::DatatypeValidator::FACET_MAXLENGTH |
                             xercesc::DatatypeValidator::FACET_ENUMERATION;

// The beginning of an invalid value kept for its message: with the note of
// its length, which says what the reasons' own cut of a long value says, it
// stays below the length they cut at, so they show it as it is.
constexpr std::size_t kHeadBytes = 150;

std::size_t Utf8Bytes(char16_t c) {
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c >= 0xD800 && c <= 0xDBFF) return 4;  // with its trailing surrogate
    if (c >= 0xDC00 && c <= 0xDFFF) return 0;
    return 3;
}

}  // namespace

void LongValue::Reset() {
    if (kind_ == Kind::Undecided) return;
    kind_ = Kind::Undecided;
    standIn_ = 0;
    base64_ = StreamedBase64();
    head_.clear();
    headBytes_ = 0;
    headFull_ = false;
    characters_ = 0;
}

LongValue::Kind LongValue::Decide(const xercesc::XMLScanner& scanner, const xercesc::XMLElementDecl* decl) const {
    const auto* element = dynamic_cast<const xercesc::SchemaElementDecl*>(decl);
    // A default or fixed value is compared with the text itself.
    if (element == nullptr || element->getDefaultValue() != nullptr) return Kind::Declined;
    const auto* validator = static_cast<const xercesc::SchemaValidator*>(scanner.getValidator());
    // The type the text is checked against, its xsi:type's when it has one.
    const xercesc::DatatypeValidator* type =
        const_cast<xercesc::SchemaValidator*>(validator)->getCurrentDatatypeValidator();
    // No simple type: the text of mixed content or of xs:anyType, which
    // only has to be there or not.
    if (type == nullptr) return Kind::Unchecked;
    bool base64 = false;
    for (const xercesc::DatatypeValidator* t = type; t != nullptr; t = t->getBaseValidator()) {
        if (((t->*FacetsDefinedOf(t))() & kValueFacets) != 0) return Kind::Declined;
        switch (t->getType()) {
            case xercesc::DatatypeValidator::Base64Binary:
                base64 = true;
                break;
            case xercesc::DatatypeValidator::String:
                // A collapsed or replaced string is checked for it again.
                if (t->getWSFacet() != xercesc::DatatypeValidator::PRESERVE) return Kind::Declined;
                break;
            case xercesc::DatatypeValidator::AnySimpleType:
                break;
            default:
                return Kind::Declined;
        }
    }
    return base64 ? Kind::Base64 : Kind::Unchecked;
}

void LongValue::Added(const xercesc::XMLScanner& scanner, const xercesc::XMLElementDecl* decl) {
    if (kind_ == Kind::Declined) return;
    const xercesc::XMLValidator* validator = scanner.getValidator();
    if (validator == nullptr || !validator->handlesSchema()) return;
    auto* schema = const_cast<xercesc::SchemaValidator*>(static_cast<const xercesc::SchemaValidator*>(validator));
    xercesc::XMLBuffer& buffer = schema->*TextBufferOf(schema);
    if (kind_ == Kind::Undecided) {
        if (buffer.getLen() < kFrom) return;
        kind_ = Decide(scanner, decl);
        if (kind_ == Kind::Declined) return;
        standIn_ = 0;
    }
    if (buffer.getLen() < standIn_) return;  // not the buffer this stand-in was left in
    Take(buffer.getRawBuffer() + standIn_, buffer.getLen() - standIn_);
    const std::u16string& standIn = StandIn();
    buffer.set(standIn.data(), standIn.size());
    standIn_ = standIn.size();
}

void LongValue::Take(const char16_t* text, std::size_t length) {
    // Any text passes an unchecked type: nothing to keep of it.
    if (kind_ != Kind::Base64) return;
    base64_.Add(text, length);
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t n = Utf8Bytes(text[i]);
        if (n > 0) ++characters_;
        if (headFull_) continue;
        // Xerces' decoder would stop at a character whose low byte is zero:
        // the head never holds one, so the stand-in stays invalid.
        if (headBytes_ + n > kHeadBytes || (text[i] & 0xFF) == 0) {
            headFull_ = true;
            continue;
        }
        head_ += text[i];
        headBytes_ += n;
    }
}

const std::u16string& LongValue::StandIn() {
    // Judged as the whole text would be, were it to end here: Xerces adds
    // any piece that follows after the stand-in, which is taken off again.
    if (kind_ == Kind::Unchecked || base64_.Valid()) {
        static const std::u16string valid = u"AAAA";  // valid base64, and any string
        return valid;
    }
    // Invalid base64 whatever stands before it ("…", "(" are no digits).
    text_ = head_ + ToUtf16("… (obcięto, całość ma " +
                            zv::messages::text::Count(static_cast<long long>(characters_), "znak", "znaki", "znaków") +
                            ")");
    return text_;
}

}  // namespace mwxv
