#pragma once
#include <cstddef>

namespace zv::test {

// The files this process holds open: its descriptors, or on Windows its
// handles to files (threads, events and keys the system keeps for later
// calls are not counted; Wine's own descriptors neither).
std::size_t OpenFiles();

}  // namespace zv::test
