#pragma once
#include <cstdint>
#include <string>

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

// The process-wide libxml2 settings of the XSD validator, and the helpers
// that collect what libxml2 reports while one operation runs.
namespace zv::xsd::detail {

// Why the last fetch of a resource on this thread failed (empty: none did).
struct FetchFailure {
    std::int32_t code = 0;
    std::string location;
    std::string cause;       // Polish, without the location
    bool cancelled = false;  // the run was stopped while it waited
};

// Fetch failures recorded on this thread since the last Clear.
class FetchLog {
public:
    static void Clear();
    static void Record(std::int32_t code, const std::string& location, const std::string& cause, bool cancelled = false);
    static const FetchFailure& First();
};

// Whether the document pass running on this thread is at work (false): it
// reads nothing beyond the document. Otherwise only schema documents are
// read: never a DTD or an external entity, whoever names it.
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

// The schema documents read from now on share one deadline: the request's
// (RunControl::SchemaDeadline) when a run control is current, else one set
// by the outermost SchemaReading on this thread.
class SchemaReading {
public:
    SchemaReading();
    ~SchemaReading();
    SchemaReading(const SchemaReading&) = delete;
    SchemaReading& operator=(const SchemaReading&) = delete;
};

// Only documents expected are read while schemas are read: the schema
// itself (noted here before libxml2 is asked to read it) and what the
// schema documents name in xs:include, xs:import and xs:redefine (noted as
// each is read; a document parsed earlier is noted again here before it is
// compiled).
void ExpectSchemaDocument(const std::string& location);
void ExpectImportsOf(xmlDocPtr doc);

// The time all schema documents of one request may take together.
constexpr int kSchemaSeconds = 20;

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

// An absolute location as libxml2 takes it for a base or a reference it
// resolves others against: on Windows a drive path ("C:\\Dane\\a.xsd") is
// no URI to libxml2, so it becomes "file:///C:/Dane/a.xsd" there; anything
// else is left as it is.
std::string LibxmlReference(const std::string& absoluteLocation);

}  // namespace zv::xsd::detail
