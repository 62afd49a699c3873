#pragma once
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// The declaration-style fixture schema of tests/data/xsd, whose import of
// typy.xsd is written against a base chosen by the test: the fixture folder
// itself or the address of a fixture server.
namespace zv::test {

inline const std::string kDeklaracjaNs = "http://zv.example/wzor/2026/01/01/1/";

inline std::string XsdData(const std::string& name) { return std::string(ZV_TEST_DATA) + "/xsd/" + name; }

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string DeklaracjaSchemaText(const std::string& base) {
    std::string text = ReadText(XsdData("deklaracja.xsd.in"));
    const std::string marker = "@BASE@";
    for (std::size_t at; (at = text.find(marker)) != std::string::npos;) text.replace(at, marker.size(), base);
    return text;
}

// deklaracja.xsd importing typy.xsd from the fixture folder, as a local file
// of this test process's own: test programs run side by side, and one must
// never read the file while another rewrites it.
inline std::string LocalDeklaracjaSchema() {
    // Written once for the process and removed when it ends.
    static const std::string path = [] {
        const std::string made = ::testing::TempDir() + "zv-deklaracja-local-" + std::to_string(getpid()) + ".xsd";
        std::ofstream(made, std::ios::binary) << DeklaracjaSchemaText(std::string(ZV_TEST_DATA) + "/xsd");
        std::atexit([] { std::remove(path.c_str()); });
        return made;
    }();
    return path;
}

}  // namespace zv::test
