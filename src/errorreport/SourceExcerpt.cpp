/*
 * Reads one window of bytes around an error's offset and trims it to whole lines where the window
 * reaches far enough. The walk backwards from the mark fixes the start and the first line number,
 * the walk forwards fixes the end.
 */
#include "SourceExcerpt.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "files/Utf8File.h"

namespace zv::errorreport {

SourceExcerpt ReadSourceExcerpt(const std::string& path, std::int64_t offset, std::int64_t line, int linesAround,
                                std::size_t bytesAround) {
    std::FILE* file = files::OpenForReading(path);
    if (file == nullptr) throw std::runtime_error("nie można otworzyć pliku " + path);
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{file};

    const std::int64_t start = std::max<std::int64_t>(0, offset - static_cast<std::int64_t>(bytesAround));
    // With bytesAround 1200, offset 5000 gives start 3800, 2400 bytes and mark 1200; offset 300
    // gives start 0, 1500 bytes and mark 300.
    std::string bytes(static_cast<std::size_t>(offset - start) + bytesAround, '\0');
    if (fseeko(file, static_cast<off_t>(start), SEEK_SET) != 0) throw std::runtime_error("nie można czytać pliku " + path);
    bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file));
    const bool atEnd = std::feof(file) != 0;
    // If the file ends before the offset, the mark moves back to the end of what was read.
    std::size_t mark = std::min(bytes.size(), static_cast<std::size_t>(offset - start));

    // Backwards: stop after linesAround line breaks before the error's line.
    std::size_t from = mark;
    int breaks = 0;
    while (from > 0) {
        const char c = bytes[from - 1];
        if (c == '\n' || c == '\r') {
            if (breaks == linesAround) break;
            // Steps over both bytes of "\r\n", so the pair counts as one line break.
            if (c == '\n' && from >= 2 && bytes[from - 2] == '\r') --from;
            ++breaks;
        }
        --from;
    }
    SourceExcerpt excerpt;
    excerpt.cutBefore = from == 0 && start > 0;
    excerpt.firstLine = line - breaks;

    // Forwards: the error's line and linesAround more.
    std::size_t to = mark;
    breaks = 0;
    while (to < bytes.size()) {
        const char c = bytes[to];
        if (c == '\n' || c == '\r') {
            if (breaks == linesAround) break;
            if (c == '\r' && to + 1 < bytes.size() && bytes[to + 1] == '\n') ++to;
            ++breaks;
        }
        ++to;
    }
    excerpt.cutAfter = to == bytes.size() && !atEnd;
    excerpt.text = bytes.substr(from, to - from);
    excerpt.mark = mark - from;
    return excerpt;
}

}  // namespace zv::errorreport
