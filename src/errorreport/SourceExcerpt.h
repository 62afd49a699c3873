#pragma once
#include <cstdint>
#include <string>

namespace zv::errorreport {

// The file's text around one error, to show the place in its context.
struct SourceExcerpt {
    std::string text;            // the bytes around the error, as the file holds them
    std::int64_t firstLine = 0;  // the line number of the excerpt's first line
    std::size_t mark = 0;        // where in `text` the error's byte offset lies
    bool cutBefore = false;      // the excerpt starts inside a line
    bool cutAfter = false;       // it ends inside a line
};

// Reads up to `linesAround` lines before and after the line of the error at
// byte `offset` (on line `line`), each side at most `bytesAround` bytes so
// that a document written on one line gives a readable piece, not the whole
// file. Lines end as XML ends them ("\r\n", "\n", a lone "\r"). Throws
// std::runtime_error when the file cannot be read.
SourceExcerpt ReadSourceExcerpt(const std::string& path, std::int64_t offset, std::int64_t line, int linesAround = 6,
                                std::size_t bytesAround = 1200);

}  // namespace zv::errorreport
