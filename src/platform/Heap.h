#pragma once
#include <cstddef>

// The heap that libxml2 and the validator library's Xerces-C allocate from.
// On Linux it is the C library's. On Windows it is mimalloc's: the system
// heap takes a lock on every call (Wine's does so the more), and the two
// threads of a validation pass, allocating names, strings and nodes by the
// million, would queue on it.
namespace zv::platform::heap {

void* Allocate(std::size_t size);
void* Reallocate(void* block, std::size_t size);
void Free(void* block);
char* Duplicate(const char* text);

// Hands this heap to libxml2 (xmlMemSetup). Only a program's main() calls
// it, first thing, so that a library loaded into a program of someone else's
// never swaps the allocator of the libxml2 its host uses. A block libxml2 got
// from the C library before then is still given back to the C library. It
// comes before libxml2's start (InitLibxml2), whose attribute limit wraps the
// reallocation it finds then.
void UseForLibxml();

}  // namespace zv::platform::heap
