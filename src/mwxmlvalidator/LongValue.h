#pragma once
// Keeps a long text of an element out of Xerces-C's buffer. Xerces gathers
// all of an element's text in one buffer (UTF-16, doubled as it grows) for
// the check at its end tag, and then copies it again to check it: a base64
// attachment of 200 MB held 1 GB. Once an element's text passes a size no
// ordinary value reaches, and its type is one whose check this can give
// exactly (a string or base64Binary type without facets on the value, or
// text the type does not check at all), each piece Xerces adds is checked
// here as it comes and the buffer is given back a short stand-in that Xerces
// judges the same way. Anything else stays with Xerces as it is.
#include <xercesc/internal/XMLScanner.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "StreamedBase64.h"

namespace mwxv {

class LongValue {
public:
    // From this many characters on, an element's text is kept out of the
    // buffer. Xerces hands its text on in pieces of up to 1 Mi characters:
    // below that a long text is taken from its first piece on, before the
    // buffer has doubled past the piece.
    static constexpr std::size_t kFrom = std::size_t{1} << 18;

    // An element starts or ends: its text starts again.
    void Reset();
    // The scanner has just added a piece of the text of the element `decl`
    // to its buffer for the end tag's check.
    void Added(const xercesc::XMLScanner& scanner, const xercesc::XMLElementDecl* decl);

private:
    enum class Kind { Undecided, Declined, Unchecked, Base64 };

    Kind Decide(const xercesc::XMLScanner& scanner, const xercesc::XMLElementDecl* decl) const;
    void Take(const char16_t* text, std::size_t length);
    const std::u16string& StandIn();

    Kind kind_ = Kind::Undecided;
    std::size_t standIn_ = 0;  // characters of the buffer that are the stand-in
    StreamedBase64 base64_;
    // The value's beginning and its length, for a stand-in that reads like
    // a shortened value in the message of an invalid one.
    std::u16string head_;
    std::size_t headBytes_ = 0;
    bool headFull_ = false;
    std::uint64_t characters_ = 0;
    std::u16string text_;
};

}  // namespace mwxv
