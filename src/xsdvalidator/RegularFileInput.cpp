#include "RegularFileInput.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <libxml/uri.h>
#include <libxml/xmlstring.h>

#include "ErrorCodes.h"
#include "LibxmlSetup.h"
#include "files/Utf8File.h"

namespace zv::xsd::detail {

namespace {

bool StartsWith(const char* text, const char* prefix) {
    return xmlStrncasecmp(reinterpret_cast<const xmlChar*>(text), reinterpret_cast<const xmlChar*>(prefix),
                          static_cast<int>(std::strlen(prefix))) == 0;
}

// The path part of a file: URL, as libxml2's own file input takes it.
const char* PathPart(const char* filename) {
    if (StartsWith(filename, "file://localhost/")) return filename + 16;
#ifdef _WIN32
    if (StartsWith(filename, "file:///")) return filename + 8;
#else
    if (StartsWith(filename, "file:///")) return filename + 7;
#endif
    if (StartsWith(filename, "file:/")) return filename + 5;
    return filename;
}

void* Open(const char* filename, bool& refused) {
    const char* path = PathPart(filename);
    std::FILE* file = files::OpenForReading(path);
    if (file == nullptr && errno == files::kNotARegularFile) {
        refused = true;
        FetchLog::Record(code::FileNotFound, filename,
                         "to nie zwykły plik, lecz " + files::SpecialFileKind(path) + " (czytane są tylko zwykłe pliki)");
    }
    return file;
}

}  // namespace

void* RegularFileOpen(const char* filename) {
    // "-" would be the standard input to libxml2: never a schema of ours.
    if (filename == nullptr || std::strcmp(filename, "-") == 0) return nullptr;
    bool refused = false;
    if (void* file = Open(filename, refused)) return file;
    if (refused) return nullptr;
    // A URL with escapes ("%20") names the file by its unescaped form.
    xmlChar* unescaped = reinterpret_cast<xmlChar*>(xmlURIUnescapeString(filename, 0, nullptr));
    if (unescaped == nullptr) return nullptr;
    void* file = Open(reinterpret_cast<const char*>(unescaped), refused);
    xmlFree(unescaped);
    return file;
}

}  // namespace zv::xsd::detail
