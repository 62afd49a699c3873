#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Charset.h"

namespace zv::settings {

struct Attribute {
    std::string Name;
    std::string Value;  // UTF-8, entities resolved
};

// A comment, processing instruction or document type declaration, kept as
// written so that it is written back where it stood.
struct Markup {
    std::size_t Before = 0;  // the child element it precedes; the child count: after the last
    std::string Text;        // from its "<" to its ">", UTF-8
};

// One element of a settings document. Texts are UTF-8 with entity and
// character references resolved; children keep the order of the file.
struct Element {
    std::string Name;
    std::vector<Attribute> Attributes;
    std::string Text;
    std::vector<Element> Children;
    std::vector<Markup> Markups;

    // The first child of that name, or nullptr.
    Element* Child(std::string_view name);
    const Element* Child(std::string_view name) const;
    // The first child of that name, appended after the others when missing.
    Element& ChildOrAppend(std::string_view name);
};

// A settings document in memory, with the character set it is written in.
struct Document {
    Element Root;
    std::vector<std::string> Prolog;  // markup between the declaration and the root, as written
    std::vector<std::string> Epilog;  // markup after the root
    Charset Encoding = Charset::Utf8;
    // The encoding's name as the declaration gives it, written back unchanged.
    std::string EncodingName = "UTF-8";
};

enum class ParseStatus { Ok, BadEncoding, UnknownEncoding, Malformed, NoDocumentElement };

struct ParseResult {
    ParseStatus Status = ParseStatus::Ok;
    std::size_t Line = 0;    // 1-based, of the decoded text; 0 when not known
    std::size_t Column = 0;  // 1-based, in characters
    std::string Reason;      // Polish, for people

    explicit operator bool() const { return Status == ParseStatus::Ok; }
};

// Parses a whole file's bytes. Its encoding follows a byte order mark, else
// the declaration's encoding, else UTF-8. The five predefined entities and
// character references ("&#321;", "&#x141;") become their characters; the
// reading is lenient: an "&" that starts none of them stands for itself.
// Comments, processing instructions and a document type are kept as
// written; CDATA is text. Whitespace-only text between child elements is
// layout and is dropped.
ParseResult Parse(std::string_view bytes, Document& document);

// The file's bytes: a byte order mark for UTF-8 and UTF-16, the declaration
// with version, encoding and standalone "no", two blanks of indentation a
// level, CRLF after every line, "&" and "<" escaped in text; kept markup on
// lines of its own where it stood (inside a text, after it). When a text
// holds a character the document's single-byte encoding cannot represent,
// the whole file is written as UTF-8 instead, and `document` says so.
std::string Serialize(Document& document);

}  // namespace zv::settings
