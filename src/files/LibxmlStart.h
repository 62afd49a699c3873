#pragma once

namespace zv::files {

// Prepares libxml2 for the process: on Windows, first hands it the heap of
// ThreadHeap.h (xmlMemSetup), then xmlInitParser. Every user of libxml2
// calls this before its first libxml2 call, so every block libxml2 hands out
// and takes back comes from the one allocator. Any number of calls, from any
// thread.
void StartLibxml();

}  // namespace zv::files
