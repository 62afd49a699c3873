#pragma once

namespace zv::files {

// On Windows, hands libxml2 the heap of ThreadHeap.h (xmlMemSetup). Only a
// program's main() calls it, first thing, so that every block libxml2 hands
// out and takes back comes from the one allocator; never a library, whose
// copy of this code would swap the allocator under blocks already given out.
// Nothing elsewhere.
void UseThreadHeapForLibxml();

// Starts libxml2 (xmlInitParser) once for this module. Any number of calls,
// from any thread.
void StartLibxml();

}  // namespace zv::files
