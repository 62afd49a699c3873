#pragma once
#include <memory>
#include <string>

namespace zv::test {

// A named pipe nobody writes to, for the tests that a pipe is never read:
// a FIFO made in `folder` elsewhere, a pipe of this process's own under
// \\.\pipe\ on Windows (with a few instances, one for each open). Gone with
// the object.
class TestPipe {
public:
    explicit TestPipe(const std::string& folder);
    ~TestPipe();
    TestPipe(const TestPipe&) = delete;
    TestPipe& operator=(const TestPipe&) = delete;

    const std::string& Path() const { return path_; }

    // How a refusal names it: "potok nazwany (FIFO)", or "potok nazwany".
    static const char* KindText();

private:
    std::string path_;
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

}  // namespace zv::test
