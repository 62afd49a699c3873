#pragma once
#include <cstdio>
#include <string>

namespace zv::xml {

// The first `maxChars` characters of `text` (UTF-8), a malformed byte counting
// as one character and shown as U+FFFD, so the result is always valid UTF-8.
std::string Utf8Prefix(const std::string& text, std::size_t maxChars);

// The last `maxChars` characters of `text` (UTF-8), starting at a whole
// character; malformed bytes are shown as U+FFFD.
std::string Utf8Suffix(const std::string& text, std::size_t maxChars);

// Where a failed load is shown to the user: a line number and the start of
// that line's text.
struct SourceLine {
    long line = 0;
    std::string text;  // at most `maxChars` characters, UTF-8
    // The place's column in characters, from 1; 0 when the place was known
    // only by its line.
    long long column = 0;
    // About `maxChars` characters around the place (half before it), UTF-8,
    // with "..." on a side where the line goes on: what to show when the
    // place lies far into a long line.
    std::string around;
};

// Where in a file a failure lies: at byte `offset` of the file, or, with no
// offset known, on the line after `lineFeeds` - 1 line feeds. With neither,
// where the text can no longer be decoded.
struct SourcePlace {
    long long offset = -1;
    long lineFeeds = 0;
};

// Reads `file` from the start again, decoded from `encoding` (libxml2's name
// of the encoder the parser used; empty for UTF-8), and returns the line that
// holds `place`, lines counted as XML does (CR, LF or CR LF end a line), with
// the first `maxChars` characters of its text. A file that decodes cleanly up
// to its end without reaching the place gives its last line.
SourceLine ReadSourceLine(std::FILE* file, const std::string& encoding, const SourcePlace& place,
                          std::size_t maxChars);


}  // namespace zv::xml
