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
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnvironment(const char* name) {
#ifdef _WIN32
    ::_putenv_s(name, "");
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

}  // namespace zv::test
