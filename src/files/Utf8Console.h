#pragma once
#include <memory>
#include <streambuf>

namespace zv::files {

// While it lives, std::cout and std::cerr that go to a Windows console write
// there as UTF-16, whatever the console's code page: narrow output is taken
// in the OEM code page (852 on a Polish system), and Polish letters would
// come out garbled. A pipe or a file gets the UTF-8 bytes unchanged, and so
// does every stream elsewhere, where the terminal takes UTF-8 as it is.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    std::unique_ptr<std::streambuf> out_, err_;
    std::streambuf* oldOut_ = nullptr;
    std::streambuf* oldErr_ = nullptr;
};

}  // namespace zv::files
