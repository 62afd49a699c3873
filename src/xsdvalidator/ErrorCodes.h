#pragma once
#include <cstdint>

// Every code a parse error or a failed operation of the XSD validator can
// carry. Zero means "no error"; each class of error has one negative 32-bit
// code in the style of COM error codes (severity bit set, facility 0x00C,
// our own range 0xE8xx), so the methods can show it as a signed number.
namespace zv::xsd::code {

constexpr std::int32_t Make(std::uint32_t low) {
    return static_cast<std::int32_t>(0xC00CE800u | low);
}

constexpr std::int32_t Ok = 0;

// The document.
constexpr std::int32_t NotWellFormed = Make(0x01);        // the XML syntax is broken
constexpr std::int32_t SchemaInvalid = Make(0x02);        // the document breaks the schema
constexpr std::int32_t NoSchemaForNamespace = Make(0x03); // no schema covers the document element
constexpr std::int32_t NotLoaded = Make(0x04);            // validate without a successful load
constexpr std::int32_t EntityLimit = Make(0x05);          // entity expansion beyond the bound
constexpr std::int32_t EmptyDocument = Make(0x06);        // no document element
constexpr std::int32_t EntityNotRead = Make(0x07);        // an external entity stood in the content; it is never read

// Reading a resource (document, schema, import, external entity).
constexpr std::int32_t FileNotFound = Make(0x10);         // no such file, or unreadable
constexpr std::int32_t HostUnreachable = Make(0x11);      // name not resolved, connection refused or not made
constexpr std::int32_t HttpStatus = Make(0x12);           // the server answered with an error status
constexpr std::int32_t UnsupportedLocation = Make(0x13);  // a scheme we never fetch (ftp:, ...)
constexpr std::int32_t EmptyLocation = Make(0x14);        // an empty schema location
constexpr std::int32_t ServerSilent = Make(0x15);         // connected, then no answer or a transfer that stalled, or out of time

// The schema.
constexpr std::int32_t NotASchema = Make(0x20);           // parsed, but no xs:schema document element
constexpr std::int32_t SchemaCompile = Make(0x21);        // the schema itself is in error
constexpr std::int32_t NamespaceMismatch = Make(0x22);    // target namespace differs from the one given

// Anything else (out of memory, an engine failure).
constexpr std::int32_t Internal = Make(0xFF);

// True for the codes that say the document itself is at fault (it is not
// well-formed or breaks the schema), as against a check that could not be made.
constexpr bool IsDocumentFault(std::int32_t value) {
    return value == NotWellFormed || value == SchemaInvalid || value == EntityLimit || value == EmptyDocument;
}

}  // namespace zv::xsd::code
