#pragma once
#include <string>

namespace zv {

// What a path typed or pasted into a field stands for: without the blanks
// around it, without a pair of double quotes around it (what Windows' "Copy
// as path" gives) and with a file: address turned into a local path.
std::string UsablePath(const std::string& text);

// The path a file is opened by, for a field's text (or its file name). The
// field keeps showing its text as it is; only when that names nothing does
// its usable form (above) take its place, if that names a file or folder or
// is a web address.
std::string PathToOpen(const std::string& text);

}  // namespace zv
