#pragma once
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace zv::test {

// Sets (or with an empty value on Windows, removes) an environment variable
// of this process.
inline void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
    // Wide, so that a UTF-8 value with Polish letters arrives as such.
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    ::_wputenv_s(wideName.c_str(), std::filesystem::u8path(value).wstring().c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnvironment(const char* name) {
#ifdef _WIN32
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    ::_wputenv_s(wideName.c_str(), L"");
#else
    ::unsetenv(name);
#endif
}

// A new empty folder in the temporary folder, its name starting with
// `prefix`; empty when none could be made.
inline std::string MakeTemporaryFolder(const std::string& prefix) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / (prefix + std::to_string(random() % 1000000000));
        std::error_code ec;
        if (std::filesystem::create_directory(folder, ec) && !ec) return folder.u8string();
    }
    return {};
}

// A path as the program reports a local file: absolute, in the system's
// own spelling ("C:\\...\\typy.xsd" on Windows, where the tests' fixture
// paths are written with slashes and without a drive).
inline std::string SystemPath(const std::string& path) {
#ifdef _WIN32
    std::error_code ec;
    return std::filesystem::absolute(std::filesystem::u8path(path), ec).lexically_normal().u8string();
#else
    return path;
#endif
}

// The file: address of a local path, blanks escaped: "file:///C:/..." on
// Windows, "file:///home/..." elsewhere.
inline std::string FileAddressOf(const std::string& path) {
#ifdef _WIN32
    std::error_code ec;
    std::string address = "file:///" + std::filesystem::absolute(std::filesystem::u8path(path), ec).generic_u8string();
#else
    std::string address = "file://" + path;
#endif
    for (std::size_t blank = address.find(' '); blank != std::string::npos; blank = address.find(' '))
        address.replace(blank, 1, "%20");
    return address;
}

}  // namespace zv::test
