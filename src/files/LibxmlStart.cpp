#include "LibxmlStart.h"

#include <mutex>

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include "ThreadHeap.h"

namespace zv::files {

void StartLibxml() {
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef _WIN32
        // Before libxml2 allocates anything: xmlInitParser already does.
        xmlMemSetup(&heap::Free, &heap::Allocate, &heap::Reallocate, &heap::Duplicate);
#endif
        xmlInitParser();
    });
}

}  // namespace zv::files
