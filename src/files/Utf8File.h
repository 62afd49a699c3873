#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

namespace zv::files {

// Our file names are UTF-8 everywhere. On Windows the narrow file functions
// take the ANSI code page instead, and a name with Polish letters would not
// open: go through the wide name there.

inline std::filesystem::path PathFromUtf8(const std::string& utf8Path) { return std::filesystem::u8path(utf8Path); }

// Opens a file for reading in binary mode; nullptr (errno set) when it cannot.
inline std::FILE* OpenForReading(const std::string& utf8Path) {
#ifdef _WIN32
    return _wfopen(PathFromUtf8(utf8Path).c_str(), L"rb");
#else
    return std::fopen(utf8Path.c_str(), "rb");
#endif
}

}  // namespace zv::files
