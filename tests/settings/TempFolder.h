/*
 * Gives a test its own folder on disk and moves whole files as raw bytes, so line ends and
 * encodings can be compared exactly.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TestEnvironment.h"

namespace zv::test {

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
public:
    TempFolder() {
        const std::string made = MakeTemporaryFolder("zv-settings-");
        if (made.empty()) ADD_FAILURE() << "cannot create a temporary folder";
        path_ = std::filesystem::u8path(made);
    }
    ~TempFolder() {
        std::error_code ignored;
        // Restores the owner's rights on the folder first, since remove_all cannot empty a folder
        // it may not write to. Errors go to `ignored` because a destructor must not throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened gives an empty string, just like an empty file.
inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::filesystem::path SettingsFixture(const std::string& name) {
    return std::filesystem::path(ZV_TEST_DATA) / "settings" / name;
}

}  // namespace zv::test
