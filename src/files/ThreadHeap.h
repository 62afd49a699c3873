#pragma once

// A heap of per-thread caches for the many small blocks libxml2 and Xerces-C
// ask for. Wine's heap takes one lock on every call and has no
// low-fragmentation front end, so the parser and validator threads of a pass
// queue on it; here the common path takes no lock at all.
//
// A block carries a 16-byte header naming its size class and the cache that
// first took it from the system heap. Freed on that cache's thread, it goes
// back to the cache; freed on another thread, it is handed back to that
// cache through a lock-free list the owner takes over on its next miss, so a
// thread that allocates what another frees is fed again without the system
// heap. A cache keeps at most CacheBytes; beyond that, blocks go back to the
// system heap. Blocks over the largest class come from the system heap
// directly. A block the system heap handed out (std::malloc) may be given to
// Free or Reallocate too: it is told apart by its header and handed back there.

#include <cstddef>

namespace zv::files::heap {

// The bytes a thread's cache keeps at most.
inline constexpr std::size_t CacheBytes = std::size_t{1} << 20;
// The largest block served from a size class.
inline constexpr std::size_t LargestClass = 32768;

// nullptr when the system has no memory left. Every block is aligned for
// any type.
void* Allocate(std::size_t size);
void Free(void* block);
// As std::realloc; a block whose class still fits the size is kept.
void* Reallocate(void* block, std::size_t size);
// A copy of text in a block of this heap.
char* Duplicate(const char* text);
// The bytes the block may hold (at least what was asked for).
std::size_t UsableSize(const void* block);
// The bytes the calling thread's cache keeps now.
std::size_t CachedBytes();

}  // namespace zv::files::heap
