#pragma once
#include <string>

namespace zv {

// True when `text` is a relative local path: no scheme ("http:", "file:",
// ...) and no root ("/", "C:\", "\\server"). A one-letter "scheme" is a
// Windows drive, so "C:\x" counts as rooted, not as a scheme.
bool IsRelativeLocalPath(const std::string& text);

// The folder of the file `filePath` (relative to the working folder), as an
// absolute path.
std::string FolderOf(const std::string& filePath);

// `text` resolved against `folder` when it is a relative local path, the
// way a document's own relative references are; otherwise `text` unchanged.
std::string ResolvedAgainst(const std::string& text, const std::string& folder);

}  // namespace zv
