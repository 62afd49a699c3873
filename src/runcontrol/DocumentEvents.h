#pragma once
#include <cstddef>
#include <cstdint>

namespace zv {

// Told of what one reading of the XML file meets, in document order, on the
// thread that parses. Names are the parser's dictionary strings: the same
// name is the same pointer for the whole reading, so a receiver may key on
// the pointer. Attributes come as libxml2 gives them, five pointers each:
// local name, prefix, namespace, value start, value end (the value is not
// terminated). Lines and columns are the parser's where the event is raised.
// Every call must be cheap: it is made for every element of a file of
// gigabytes.
class DocumentEvents {
public:
    virtual ~DocumentEvents() = default;

    // Before anything else: the file's first bytes (up to a few kilobytes)
    // and its size in bytes (0 when unknown).
    virtual void Begin(const unsigned char* firstBytes, std::size_t length, std::uint64_t fileSize) = 0;
    virtual void StartElement(const char* localName, const char* prefix, const char* uri, int attributeCount,
                              const char* const* attributes, long long line, long long column) = 0;
    // Character data of the innermost open element (CDATA sections and
    // ignorable white space included), in as many pieces as the parser likes.
    virtual void Text(const char* text, std::size_t length) = 0;
    virtual void EndElement() = 0;
    // A processing instruction (the XML declaration is not one).
    virtual void ProcessingInstruction(const char* target, long long line, long long column) = 0;
    // The reading is over: `whole` when it went to the end of the file
    // without a fault.
    virtual void Finish(bool whole) = 0;
};

}  // namespace zv
