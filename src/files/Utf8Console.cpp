/*
 * Puts a converting buffer under std::cout and std::cerr where they lead to a console, and the old
 * buffers back at the end. Written bytes gather in pending_ until there are 4096, the stream is
 * flushed or the buffer is destroyed. Flush then converts the whole sequences and leaves a cut one
 * for the next round.
 */
#include "Utf8Console.h"

#include <iostream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zv::files {

#ifdef _WIN32
namespace {

// Collects UTF-8 text and hands it to the console as UTF-16. A sequence cut
// at the end of what was written waits for its remaining bytes.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}
    ~ConsoleBuffer() override { Flush(); }

protected:
    // No put area is ever set, so single characters arrive here one by one; not_eof keeps the
    // result from reading as a failure.
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) pending_ += static_cast<char>(c);
        if (pending_.size() >= 4096) Flush();
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        if (pending_.size() >= 4096) Flush();
        return count;
    }
    int sync() override {
        Flush();
        return 0;
    }

private:
    // How many leading bytes of pending_ end on a whole UTF-8 sequence.
    std::size_t WholeSequences() const {
        // Steps back over continuation bytes to just after the lead byte. With "a" and 0xC5
        // pending, lead stays 2 and 1 + 2 > 2, so 1 is returned and 0xC5 waits.
        std::size_t lead = pending_.size();
        while (lead > 0 && pending_.size() - lead < 4 &&
               (static_cast<unsigned char>(pending_[lead - 1]) & 0xC0) == 0x80)
            --lead;
        // Nothing pending, or continuation bytes alone: no lead byte to wait for, so all of it
        // counts as whole.
        if (lead == 0) return pending_.size();
        const auto first = static_cast<unsigned char>(pending_[lead - 1]);
        const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        return lead - 1 + length > pending_.size() ? lead - 1 : pending_.size();
    }

    void Flush() {
        const std::size_t whole = WholeSequences();
        if (whole == 0) return;
        const int size = static_cast<int>(whole);
        const int wideLength = ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), size, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), size, wide.data(), wideLength);
        DWORD written = 0;
        ::WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        pending_.erase(0, whole);
    }

    HANDLE console_;
    std::string pending_;
};

void Attach(std::ostream& stream, DWORD which, std::unique_ptr<std::streambuf>& buffer, std::streambuf*& old) {
    const HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    // GetConsoleMode fails for a pipe or a file, which leaves the stream its own buffer and
    // `buffer` null.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !::GetConsoleMode(handle, &mode)) return;
    buffer = std::make_unique<ConsoleBuffer>(handle);
    old = stream.rdbuf(buffer.get());
}

}  // namespace

Utf8Console::Utf8Console() {
    Attach(std::cout, STD_OUTPUT_HANDLE, out_, oldOut_);
    Attach(std::cerr, STD_ERROR_HANDLE, err_, oldErr_);
}

Utf8Console::~Utf8Console() {
    std::cout.flush();
    std::cerr.flush();
    // The old buffer returns before out_ is destroyed, or std::cout would point at a dead one; a
    // null out_ means nothing was swapped.
    if (out_) std::cout.rdbuf(oldOut_);
    if (err_) std::cerr.rdbuf(oldErr_);
}

#else

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

#endif

}  // namespace zv::files
