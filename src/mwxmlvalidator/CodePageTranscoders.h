#pragma once
// The single-byte code pages of platform::KnownCodePages(), read by Xerces
// under every name iconv gives them.
namespace mwxv {

#ifdef _WIN32
// Xerces' Windows transcoder knows only the names in the registry's MIME
// database (no "cp1250", "IBM850" or "CP437", and under Wine not even
// "ibm850"), where on Linux ICU knows them all: Xerces gets a table
// transcoder of its own kind for each, with the table of the system's code
// page (as its Windows transcoder reads it). The names Xerces reads by
// itself (ISO-8859-1, windows-1252) stay its own. Called after every
// XMLPlatformUtils::Initialize: Terminate drops them with the rest.
void AddCodePageTranscoders();
#else
inline void AddCodePageTranscoders() {}
#endif

}  // namespace mwxv
