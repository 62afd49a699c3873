#pragma once
#include <string>
#include <vector>

namespace zv::batch {

// The files named on a command line or dropped on the window: a file as it
// is; a folder as the XML files in it (names ending in ".xml", any letter
// case), sorted by name, and with `recursive` those of its subfolders too.
// A name that is neither goes into the list as it is, so that its check
// reports it.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& inputs, bool recursive);

}  // namespace zv::batch
