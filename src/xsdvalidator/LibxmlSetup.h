#pragma once
#include <cstdint>
#include <string>

#include <libxml/xmlerror.h>

// The process-wide libxml2 settings of the XSD validator, and the helpers
// that collect what libxml2 reports while one operation runs.
namespace zv::xsd::detail {

// Why the last fetch of a resource on this thread failed (empty: none did).
struct FetchFailure {
    std::int32_t code = 0;
    std::string location;
    std::string cause;
};

// Fetch failures recorded on this thread since the last Clear.
class FetchLog {
public:
    static void Clear();
    static void Record(std::int32_t code, const std::string& location, const std::string& cause);
    static const FetchFailure& First();
};

// Whether external resources (DTD subset, external entities) may be read by
// the document pass running on this thread; schemas always may.
class ExternalsPolicy {
public:
    explicit ExternalsPolicy(bool allowed);
    ~ExternalsPolicy();
    ExternalsPolicy(const ExternalsPolicy&) = delete;
    ExternalsPolicy& operator=(const ExternalsPolicy&) = delete;
    static bool Allowed();

private:
    bool previous_;
};

// The first error (and the first warning) libxml2 reports while this object
// lives; it routes the thread's structured error handler to itself and puts
// the previous one back when it goes.
class ErrorCollector {
public:
    ErrorCollector();
    ~ErrorCollector();
    ErrorCollector(const ErrorCollector&) = delete;
    ErrorCollector& operator=(const ErrorCollector&) = delete;

    struct Entry {
        bool set = false;
        int domain = 0;
        int code = 0;
        int level = 0;
        std::string message;  // without the trailing line break
        std::string file;
        int line = 0;
        int column = 0;
        // The values libxml2 put into its message, for a reason built from the code.
        std::string str1, str2, str3;
        int int1 = 0;
    };

    static void Handler(void* self, xmlErrorPtr error);
    void Take(const xmlError& error);

    Entry firstError;
    Entry firstWarning;

private:
    xmlStructuredErrorFunc previousHandler_;
    void* previousContext_;
};

// Classifies a location: a local path, file:, http(s): or anything else.
enum class LocationKind { Empty, LocalPath, FileUrl, Http, Unsupported };
LocationKind ClassifyLocation(const std::string& location);

}  // namespace zv::xsd::detail

namespace zv::xsd::detail {

// The file-system path of a local path or a file: URL ("file:///x", "file://localhost/x", "file:/x"), percent-decoded.
std::string LocalPathOf(const std::string& location);

// An absolute form of a local path or file: URL, as libxml2 resolves
// relative references against; web addresses are returned unchanged.
std::string AbsoluteLocation(const std::string& location);

}  // namespace zv::xsd::detail
