#include "Heap.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <libxml/xmlmemory.h>

#ifdef ZV_MIMALLOC
#include <mimalloc.h>
#endif

namespace zv::platform::heap {

#ifdef ZV_MIMALLOC

void* Allocate(std::size_t size) { return mi_malloc(size); }

// A block that did not come from mimalloc (one libxml2 allocated before it
// was handed this heap) goes back where it came from.
void* Reallocate(void* block, std::size_t size) {
    if (block != nullptr && !mi_is_in_heap_region(block)) return std::realloc(block, size);
    return mi_realloc(block, size);
}

void Free(void* block) {
    if (block != nullptr && !mi_is_in_heap_region(block)) {
        std::free(block);
        return;
    }
    mi_free(block);
}

char* Duplicate(const char* text) { return mi_strdup(text); }

void UseForLibxml() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlMemSetup(&Free, &Allocate, &Reallocate, &Duplicate);
    });
}

#else

void* Allocate(std::size_t size) { return std::malloc(size); }
void* Reallocate(void* block, std::size_t size) { return std::realloc(block, size); }
void Free(void* block) { std::free(block); }
char* Duplicate(const char* text) { return strdup(text); }
void UseForLibxml() {}

#endif

}  // namespace zv::platform::heap
