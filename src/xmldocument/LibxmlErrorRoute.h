#pragma once
#include <libxml/globals.h>
#include <libxml/xmlerror.h>

namespace zv::xml {

// While it lives, libxml2's per-thread structured errors go to `handler` and
// its generic (printf-style) ones nowhere, so nothing reaches stdout or
// stderr; the previous handlers come back when it goes. Used by every pass
// that runs a libxml2 parser of ours.
class LibxmlErrorRoute {
public:
    LibxmlErrorRoute(void* context, xmlStructuredErrorFunc handler)
        : structured_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext),
          generic_(xmlGenericError),
          genericContext_(xmlGenericErrorContext) {
        xmlSetStructuredErrorFunc(context, handler);
        xmlSetGenericErrorFunc(nullptr, &Ignore);
    }
    ~LibxmlErrorRoute() {
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
        xmlSetGenericErrorFunc(genericContext_, generic_);
    }
    LibxmlErrorRoute(const LibxmlErrorRoute&) = delete;
    LibxmlErrorRoute& operator=(const LibxmlErrorRoute&) = delete;

private:
    static void Ignore(void*, const char*, ...) {}

    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
    xmlGenericErrorFunc generic_;
    void* genericContext_;
};

}  // namespace zv::xml
