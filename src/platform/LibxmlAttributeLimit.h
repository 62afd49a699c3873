#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include <libxml/entities.h>
#include <libxml/parser.h>

// Stops libxml2 at a start tag past messages::kMaxAttributes, before it
// compares the attributes with each other (work that grows with the square
// of their number).
namespace zv::platform {

// Where a parse went past the limit.
struct AttributeOverflow {
    enum class Kind { Attributes, Namespaces, Defaults };
    Kind kind = Kind::Attributes;
    std::string element;  // the start tag's name as written
    long line = 0;        // the parser's line there
};

// The reason the user reads for `overflow`.
std::string ReasonFor(const AttributeOverflow& overflow);

// Bounds one parser, made before it parses anything: an element with more
// attributes than the limit (those written and those a DTD adds, namespace
// declarations apart, as libxml2 keeps them), or more namespace
// declarations in force at once, ends the parse with libxml2's memory error
// (XML_ERR_NO_MEMORY), which the owner then reports as Overflow(). Only
// while a Watch of it lives on the thread that runs the parser.
class AttributeLimit {
public:
    explicit AttributeLimit(xmlParserCtxtPtr parser);
    AttributeLimit(const AttributeLimit&) = delete;
    AttributeLimit& operator=(const AttributeLimit&) = delete;

    // Set once the parser has been stopped at the limit.
    const std::optional<AttributeOverflow>& Overflow() const { return overflow_; }

    // Around each call that runs the parser, on the thread making it.
    class Watch {
    public:
        explicit Watch(AttributeLimit& limit);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        AttributeLimit* previous_;
    };

    // libxml2 parses an internal entity's text in a parser of its own,
    // which this one does not bound: before the text of `entity`, referenced
    // where `at` (this parser or one for entity text) stands, is parsed, its
    // start tags are counted the same way. True, with Overflow() set, when one
    // goes past the limit; the caller then stops the parse.
    bool RefusesEntity(xmlParserCtxtPtr at, const xmlEntity& entity);

    // An attribute declaration of the DTD, just handed to libxml2: true,
    // with Overflow() set, when it gives `element` one default more than
    // messages::kMaxDefaultedAttributes; the caller then stops the parse.
    bool RefusesDeclaration(const xmlChar* element, int def, const xmlChar* defaultValue);

    // For libxml2's reallocation: true when `block` is this parser's table
    // of attributes or of namespaces and `size` goes past the limit.
    bool Refuses(const void* block, std::size_t size);

private:
    void Record(AttributeOverflow::Kind kind, std::string element);

    xmlParserCtxtPtr parser_;
    std::optional<AttributeOverflow> overflow_;
    std::unordered_map<std::string, std::size_t> defaults_;  // by element, as libxml2 lists them
};

// Makes libxml2 reallocate through the limit's check (every other call is
// the one libxml2 had). Once, before the first parse: InitLibxml2 calls it.
void InstallAttributeLimit();

}  // namespace zv::platform
