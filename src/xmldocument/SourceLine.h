#pragma once
#include <cstdio>
#include <string>

namespace zv::xml {

// The first `maxChars` characters of `text` (UTF-8), a malformed byte counting
// as one character and shown as U+FFFD, so the result is always valid UTF-8.
std::string Utf8Prefix(const std::string& text, std::size_t maxChars);

// Where a failed load is shown to the user: a line number and the start of
// that line's text.
struct SourceLine {
    long line = 0;
    std::string text;  // at most `maxChars` characters, UTF-8
};

// Reads `file` from the start again, decoded from `encoding` (libxml2's name
// of the encoder the parser used; empty for UTF-8), counting lines by line
// feeds as the parser does, and returns the first `maxChars` characters of
// line `line`, stopping at its carriage return or line feed.
// With `line` <= 0 it looks for the place where decoding fails instead and
// returns that line; a file that decodes cleanly gives its last line.
SourceLine ReadSourceLine(std::FILE* file, const std::string& encoding, long line, std::size_t maxChars);

// Opens a file named by a UTF-8 path for reading in binary mode.
std::FILE* OpenForReading(const std::string& path);

}  // namespace zv::xml
