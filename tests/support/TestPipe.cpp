/*
 * Creates a named pipe on construction and removes it on destruction: on Windows the open handles
 * keep it alive, elsewhere it is an entry in the folder.
 */
#include "TestPipe.h"

#include <atomic>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zv::test {

#ifdef _WIN32
struct TestPipe::Handles {
    std::vector<HANDLE> instances;
};

TestPipe::TestPipe(const std::string&) : handles_(std::make_unique<Handles>()) {
    static std::atomic<int> made{0};
    // Process id plus counter keeps names apart across processes and objects: process 812's second
    // pipe ends in "812-2".
    path_ = "\\\\.\\pipe\\zv-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made);
    for (int i = 0; i < 4; ++i) {
        const HANDLE pipe = CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                             PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) handles_->instances.push_back(pipe);
    }
}

TestPipe::~TestPipe() {
    // The pipe's name disappears with its last handle, so nothing is unlinked.
    for (HANDLE pipe : handles_->instances) CloseHandle(pipe);
}

const char* TestPipe::KindText() { return "potok nazwany"; }
#else
// Empty but complete, as unique_ptr's deleter requires; handles_ stays null here.
struct TestPipe::Handles {};

// The name is fixed, so use one object per folder at a time.
TestPipe::TestPipe(const std::string& folder) : path_(folder + "/kolejka.xml") { ::mkfifo(path_.c_str(), 0600); }

TestPipe::~TestPipe() { ::unlink(path_.c_str()); }

const char* TestPipe::KindText() { return "potok nazwany (FIFO)"; }
#endif

}  // namespace zv::test
