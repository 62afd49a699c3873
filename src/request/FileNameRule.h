#pragma once
#include <string>

namespace zv {

// The platform's path delimiter, the one the file-name rule appends.
#ifdef _WIN32
constexpr char PathDelimiter = '\\';
#else
constexpr char PathDelimiter = '/';
#endif

// The file name a file name edit gives for its text: the text itself, except
// that a text naming an existing directory gets a trailing path delimiter
// (unless it has one). A relative text is tested against the working folder.
std::string FileNameOf(const std::string& text);

}  // namespace zv
