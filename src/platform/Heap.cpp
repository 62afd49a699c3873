#include "Heap.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <libxml/xmlmemory.h>

#ifdef ZV_MIMALLOC
#include <windows.h>
#include <winternl.h>

#include <mimalloc.h>
#endif

namespace zv::platform::heap {

#ifdef ZV_MIMALLOC

namespace {

// mimalloc finds the calling thread's heap through GCC's emulated
// thread-local storage on MinGW, a look-up that takes a spin lock of
// winpthreads, on every allocation: a tenth of the allocations' cost. The
// heap, found so once per thread, is kept in a Windows TLS slot instead,
// which the thread's own block holds for the first 64 slots.
DWORD HeapSlot() {
    static const DWORD slot = TlsAlloc();
    return slot;
}

// GCC 12 takes the read of the thread's block through the gs segment
// (NtCurrentTeb) for a read past an empty array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
mi_heap_t* ThreadHeap() {
    const DWORD slot = HeapSlot();
    if (slot >= 64) return mi_heap_get_default();  // TLS_OUT_OF_INDEXES too
    void*& kept = NtCurrentTeb()->TlsSlots[slot];
    if (kept == nullptr) kept = mi_heap_get_default();
    return static_cast<mi_heap_t*>(kept);
}
#pragma GCC diagnostic pop

}  // namespace

void* Allocate(std::size_t size) { return mi_heap_malloc(ThreadHeap(), size); }

// A block that did not come from mimalloc (one libxml2 allocated before it
// was handed this heap) goes back where it came from.
void* Reallocate(void* block, std::size_t size) {
    if (block != nullptr && !mi_is_in_heap_region(block)) return std::realloc(block, size);
    return mi_heap_realloc(ThreadHeap(), block, size);
}

void Free(void* block) {
    if (block != nullptr && !mi_is_in_heap_region(block)) {
        std::free(block);
        return;
    }
    mi_free(block);
}

char* Duplicate(const char* text) { return mi_heap_strdup(ThreadHeap(), text); }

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
