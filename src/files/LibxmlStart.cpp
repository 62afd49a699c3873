#include "LibxmlStart.h"

#include <mutex>

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include "ThreadHeap.h"

namespace zv::files {

void UseThreadHeapForLibxml() {
#ifdef _WIN32
    static std::once_flag once;
    // Before libxml2 allocates anything: xmlInitParser already does.
    std::call_once(once, [] { xmlMemSetup(&heap::Free, &heap::Allocate, &heap::Reallocate, &heap::Duplicate); });
#endif
}

void StartLibxml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

}  // namespace zv::files
