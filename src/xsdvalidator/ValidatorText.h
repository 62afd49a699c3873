#pragma once
#include <string>

#include <libxml/parser.h>

namespace zv::xsd::detail {

// Hands the text of one element to libxml2's schema validator, piece by
// piece as the parser found it, or gathered where that cannot change what
// the validator reports. The validator joins the pieces of a simple value
// by copying what it has so far, so a long text given in the parser's
// pieces of a few hundred bytes took time that grew with the square of its
// length.
//
// Where the pieces of a text can raise errors (an element that must be
// empty or is nil, or element-only content, where each non-blank piece and
// each CDATA section is refused on its own) they keep going one by one, at
// their own places. The first piece tells which it is: given alone, it
// raises an error only in such an element; blank text shows nothing either
// way, so it waits, gathered, for the first piece that is not.
class ValidatorText {
public:
    // reported: how many errors the validator has reported so far;
    // offset: where the pass takes the place of the event being handed on.
    ValidatorText(const long long& reported, long long& offset) : reported_(reported), offset_(offset) {}

    void Plug(xmlSAXHandlerPtr sax, void* user) {
        sax_ = sax;
        user_ = user;
    }

    // One piece of text or CDATA, at the byte `at` of the file.
    void Add(bool cdata, const xmlChar* text, int length, long long at);

    // Hands on what is gathered: before any event other than text, and at the end.
    void Flush();

    // Forgets what is gathered (the pass has stopped).
    void Drop();

private:
    enum class State { First, Blank, Gathering, OneByOne };

    void Give(bool cdata, const xmlChar* text, int length, long long at);
    void GiveGathered();

    const long long& reported_;
    long long& offset_;
    xmlSAXHandlerPtr sax_ = nullptr;
    void* user_ = nullptr;
    State state_ = State::First;
    std::string gathered_;
    long long gatheredAt_ = -1;
    std::size_t given_ = 0;  // bytes of this text handed on gathered
};

}  // namespace zv::xsd::detail
