#pragma once
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace zv::xsd::detail {

// How the file's characters are stored: what a line break and a character
// look like in its bytes.
enum class Units { Utf8, SingleByte, Utf16LE, Utf16BE };

// Where the reading stands, counted the way XML counts: a line ends with
// "\n", "\r\n" or a lone "\r".
struct LineState {
    long long offset = 0;     // byte of the file
    long long line = 1;
    long long lineStart = 0;  // byte where the line starts
    bool afterCr = false;
};

// The file as the parser is fed: read in chunks, lines counted on the way,
// the last chunks kept; any range read back on demand for an error's place.
// One thread reads (Next); another may ask for places and lines of what has
// been read meanwhile.
class TrackedFile {
public:
    TrackedFile(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    ~TrackedFile();
    TrackedFile(const TrackedFile&) = delete;
    TrackedFile& operator=(const TrackedFile&) = delete;

    // The next chunk; empty at the end (ReadFailed tells an error). Valid
    // until the next call.
    const std::string& Next();

    // The first chunk has been read: how the file stores its characters.
    Units CharacterUnits() const { return units_; }
    // The encoding its declaration names, when not UTF-8 or UTF-16.
    const std::string& Encoding() const { return encoding_; }

    // Only for the reading thread.
    long long BytesRead() const { return running_.offset; }
    bool ReadFailed() const { return readFailed_; }

    struct Place {
        long long line = 0;
        long long column = 0;
        long long lineStart = 0;
    };

    // Line and column of a byte already read. Errors mostly come in file
    // order, so the count goes on from the last place asked for.
    Place PlaceOf(long long offset);

    // The error's line as UTF-8, cut to a window around the error on a long line.
    std::string SourceLine(long long offset, long long lineStart);

private:
    struct Chunk {
        long long start = 0;
        std::string data;
    };

    void Inspect(const std::string& data);
    LineState LastCheckpointBefore(long long offset) const;
    // Hands the bytes [from, to) of the file to fn, from memory where kept.
    template <typename Fn>
    void ForRange(long long from, long long to, Fn&& fn);
    std::string ToUtf8(const std::string& bytes, bool cutFront) const;

    std::mutex mutex_;  // what the reading changes and the places read
    std::FILE* file_;
    std::ifstream second_;
    std::string path_;
    std::deque<Chunk> chunks_;
    std::vector<LineState> checkpoints_;  // the state before each chunk
    std::string empty_;
    LineState running_;
    LineState cursor_;
    bool cursorSet_ = false;
    bool columnSet_ = false;
    long long columnLineStart_ = 0;
    long long columnOffset_ = 0;
    long long columnCount_ = 0;
    long long bom_ = 0;
    bool first_ = true;
    bool readFailed_ = false;
    Units units_ = Units::Utf8;
    std::string encoding_;
};

}  // namespace zv::xsd::detail
