/*
 * Reads a file in chunks for a parser and, from byte offsets alone, works out the line, column and
 * source text of a place in it. Next must run first: it settles the encoding from the first chunk,
 * then records the line state at the start of each chunk as a checkpoint and keeps the latest
 * chunks. PlaceOf scans forward from a checkpoint or from its previous answer, and SourceLine
 * takes the line start found that way and returns the text around the offset as UTF-8. Both get
 * bytes through ForRange, from memory or a second stream, and one mutex guards the state these
 * calls share.
 */
#include "TrackedFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include "files/FindByte.h"
#include "files/Utf8File.h"

namespace zv::xsd::detail {

namespace {

// Size of one read and also the distance between checkpoints, so finding a line rescans less than
// one chunk. With eight chunks kept, up to 2 MiB of the file stays in memory.
constexpr std::size_t kChunkBytes = 256u * 1024u;
// The last chunks stay in memory: an error's line and column are counted in
// them without going back to the file.
constexpr std::size_t kKeptChunks = 8;
// srcText of a very long line (a document on one line) is cut around the error.
constexpr long long kSourceContext = 200;

const char* Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// Moves `s` over `n` bytes that start at byte s.offset of the file.
void Scan(LineState& s, const unsigned char* data, std::size_t n, Units units) {
    // Whole 16-bit units are compared, because a 0x0A byte can be half of another character, such
    // as U+0A05.
    if (units == Units::Utf16LE || units == Units::Utf16BE) {
        const bool le = units == Units::Utf16LE;
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            const unsigned unit = le ? (data[i] | (data[i + 1] << 8)) : ((data[i] << 8) | data[i + 1]);
            const long long after = s.offset + static_cast<long long>(i) + 2;
            if (unit == '\r') {
                ++s.line;
                s.lineStart = after;
                s.afterCr = true;
            } else if (unit == '\n') {
                // A line feed right after a carriage return belongs to the same break: the line
                // was already counted and only its start moves on.
                if (!s.afterCr) ++s.line;
                s.lineStart = after;
                s.afterCr = false;
            } else {
                s.afterCr = false;
            }
        }
        s.offset += static_cast<long long>(n);
        return;
    }
    const char* begin = reinterpret_cast<const char*>(data);
    if (n == 0) return;
    if (files::FindByte(begin, '\r', n) == nullptr) {
        // The common case: line feeds only, found with FindByte.
        std::size_t from = 0;
        // The previous piece ended in a carriage return and this one starts with its line feed.
        // For "a\r" then "\nb", the line goes up once, in the first piece, and its start moves
        // from offset 2 to 3. This is why afterCr has to survive between calls.
        if (s.afterCr && data[0] == '\n') {
            s.lineStart = s.offset + 1;
            from = 1;
        }
        s.afterCr = false;
        const char* at = begin + from;
        const char* end = begin + n;
        while ((at = files::FindByte(at, '\n', static_cast<std::size_t>(end - at))) != nullptr) {
            ++s.line;
            ++at;
            s.lineStart = s.offset + (at - begin);
        }
        s.offset += static_cast<long long>(n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char byte = data[i];
        if (byte == '\r') {
            ++s.line;
            s.lineStart = s.offset + static_cast<long long>(i) + 1;
            s.afterCr = true;
        } else if (byte == '\n') {
            if (!s.afterCr) ++s.line;
            s.lineStart = s.offset + static_cast<long long>(i) + 1;
            s.afterCr = false;
        } else {
            s.afterCr = false;
        }
    }
    s.offset += static_cast<long long>(n);
}

// Characters in `n` bytes (a libxml2 column counts characters).
long long CountCharacters(const unsigned char* data, std::size_t n, Units units) {
    long long count = 0;
    switch (units) {
    case Units::SingleByte:
        return static_cast<long long>(n);
    case Units::Utf8:
        // Continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9 count
        // as one character.
        for (std::size_t i = 0; i < n; ++i) count += (data[i] & 0xC0) != 0x80;
        return count;
    case Units::Utf16LE:
    case Units::Utf16BE:
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            const unsigned high = units == Units::Utf16LE ? data[i + 1] : data[i];
            count += (high & 0xFC) != 0xDC;  // a low surrogate ends a character begun before
        }
        return count;
    }
    return count;
}

// Cuts a byte string to whole UTF-8 characters at both ends.
std::string WholeCharacters(std::string text, bool cutFront) {
// Without a front cut the text begins at a line start, so leading bytes are left as they are.
if (cutFront) {
    std::size_t skip = 0;
    while (skip < text.size() && (static_cast<unsigned char>(text[skip]) & 0xC0) == 0x80) ++skip;
    text.erase(0, skip);
}
const std::size_t end = text.size();
std::size_t back = end;
while (back > 0 && (static_cast<unsigned char>(text[back - 1]) & 0xC0) == 0x80) --back;
if (back > 0) {
    const unsigned char lead = static_cast<unsigned char>(text[back - 1]);
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Drops a last character whose bytes are not all there. For 61 E2 82 the lead byte E2 needs
    // three bytes but only two remain, so the result is just 61.
    if (end - (back - 1) < need) text.erase(back - 1);
}
return text;
}

}  // namespace

// Passes the bytes from `from` up to `to` to fn in file order, in one or more pieces, so fn must
// carry its own state across them. With chunks kept from 262144 on, the range 300000 to 600000
// arrives as 224288 and then 75712 bytes. It takes no lock itself; its callers already hold the
// mutex.
template <typename Fn>
void TrackedFile::ForRange(long long from, long long to, Fn&& fn) {
    // Bytes that Next has not read yet are out of reach, so a range may come back shorter than
    // asked.
    to = std::min(to, running_.offset);
    while (from < to) {
        const Chunk* kept = nullptr;
        for (const Chunk& chunk : chunks_) {
            if (chunk.start <= from && from < chunk.start + static_cast<long long>(chunk.data.size())) kept = &chunk;
        }
        if (kept != nullptr) {
            const long long end = std::min(to, kept->start + static_cast<long long>(kept->data.size()));
            fn(reinterpret_cast<const unsigned char*>(kept->data.data()) + (from - kept->start), static_cast<std::size_t>(end - from));
            from = end;
            continue;
        }
        // A stream seeks past 2 GiB on every platform.
        if (!second_.is_open()) second_.open(files::PathFromUtf8(path_), std::ios::binary);
        // A read that ran into the end of the file leaves its failure flags set, and with them the
        // next seek would fail.
        second_.clear();
        if (!second_.seekg(static_cast<std::streamoff>(from))) return;
        char buffer[64 * 1024];
        const std::size_t want = static_cast<std::size_t>(std::min<long long>(to - from, static_cast<long long>(sizeof buffer)));
        second_.read(buffer, static_cast<std::streamsize>(want));
        const std::size_t got = static_cast<std::size_t>(second_.gcount());
        // Without progress the loop would never end; fn then simply gets fewer bytes.
        if (got == 0) return;
        fn(reinterpret_cast<const unsigned char*>(buffer), got);
        from += static_cast<long long>(got);
    }
}

TrackedFile::~TrackedFile() {
if (file_ != nullptr) std::fclose(file_);
}

// Returns the next chunk, or an empty string at the end of the file or on a read error, which
// readFailed_ tells apart. The reference stays good only while that chunk is among the kept ones.
const std::string& TrackedFile::Next() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string data;
    if (chunks_.size() == kKeptChunks) {
        // Takes over the buffer of the oldest chunk, so steady reading needs no new allocation.
        data.swap(chunks_.front().data);
        chunks_.pop_front();
    }
    data.resize(kChunkBytes);
    const std::size_t got = std::fread(&data[0], 1, kChunkBytes, file_);
    data.resize(got);
    if (got == 0) {
        readFailed_ = std::ferror(file_) != 0;
        empty_.clear();
        return empty_;
    }
    if (first_) {
        first_ = false;
        // Must come before the scan, which depends on the units and the byte order mark length
        // found here.
        Inspect(data);
        running_.offset = bom_;
        running_.lineStart = bom_;
        checkpoints_.push_back(running_);
        Scan(running_, reinterpret_cast<const unsigned char*>(data.data()) + bom_, data.size() - bom_, units_);
        // The chunk starts at 0 although counting starts after the mark, so that positions in its
        // data match file offsets.
        chunks_.push_back(Chunk{0, std::move(data)});
    } else {
        checkpoints_.push_back(running_);
        const long long start = running_.offset;
        Scan(running_, reinterpret_cast<const unsigned char*>(data.data()), data.size(), units_);
        chunks_.push_back(Chunk{start, std::move(data)});
    }
    return chunks_.back().data;
}

// Gives the line, its start and the 1-based column of an offset, and remembers them so that later
// calls with rising offsets stay cheap.
TrackedFile::Place TrackedFile::PlaceOf(long long offset) {
    const std::lock_guard<std::mutex> lock(mutex_);
    offset = std::max(offset, bom_);
    LineState from;
    // The last answer is used only if it lies between the nearest checkpoint and the offset. With
    // the cursor at 300000 and offset 310000, 10000 bytes are scanned instead of 47856 from the
    // checkpoint at 262144.
    if (cursor_.offset <= offset && cursor_.offset >= LastCheckpointBefore(offset).offset && cursorSet_) {
        from = cursor_;
    } else {
        from = LastCheckpointBefore(offset);
    }
    ForRange(from.offset, offset, [&](const unsigned char* data, std::size_t n) { Scan(from, data, n, units_); });
    from.offset = offset;
    Place place;
    place.line = from.line;
    place.lineStart = from.lineStart;
    long long characters = 0;
    long long countFrom = from.lineStart;
    // On the same line, counting goes on from the previous column. Otherwise each error in a
    // document written on one long line would count again from the line's start.
    if (columnSet_ && columnLineStart_ == from.lineStart && columnOffset_ <= offset) {
        characters = columnCount_;
        countFrom = columnOffset_;
    }
    ForRange(countFrom, offset, [&](const unsigned char* data, std::size_t n) { characters += CountCharacters(data, n, units_); });
    place.column = characters + 1;
    cursor_ = from;
    cursorSet_ = true;
    columnSet_ = true;
    columnLineStart_ = from.lineStart;
    columnOffset_ = offset;
    columnCount_ = characters;
    return place;
}

std::string TrackedFile::SourceLine(long long offset, long long lineStart) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const long long unit = units_ == Units::Utf16LE || units_ == Units::Utf16BE ? 2 : 1;
    long long from = std::max(lineStart, offset - kSourceContext);
    // Steps back to a unit boundary counted from the line start: with lineStart 2, a cut at 103
    // moves to 102. Otherwise UTF-16 bytes would be paired wrongly.
    from -= (from - lineStart) % unit;
    const bool cutFront = from > lineStart;
    std::string before, after;
    ForRange(from, offset, [&](const unsigned char* data, std::size_t n) { before.append(reinterpret_cast<const char*>(data), n); });
    ForRange(offset, offset + kSourceContext, [&](const unsigned char* data, std::size_t n) { after.append(reinterpret_cast<const char*>(data), n); });
    // The line ends at the first line break at or after the error.
    std::size_t end = 0;
    for (; end + static_cast<std::size_t>(unit) <= after.size(); end += static_cast<std::size_t>(unit)) {
        const unsigned char* at = reinterpret_cast<const unsigned char*>(after.data()) + end;
        const unsigned u = unit == 1 ? at[0] : units_ == Units::Utf16LE ? (at[0] | (at[1] << 8)) : ((at[0] << 8) | at[1]);
        if (u == '\r' || u == '\n') break;
    }
    std::string bytes = before + after.substr(0, end);
    return ToUtf8(bytes, cutFront);
}

void TrackedFile::Inspect(const std::string& data) {
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t n = data.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        bom_ = 3;  // libxml2 does not count the byte order mark as a column
    } else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        bom_ = 2;
        units_ = Units::Utf16LE;
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        bom_ = 2;
        units_ = Units::Utf16BE;
    } else if (n >= 4 && b[0] == '<' && b[1] == 0 && b[2] == '?' && b[3] == 0) {
        units_ = Units::Utf16LE;
    } else if (n >= 4 && b[0] == 0 && b[1] == '<' && b[2] == 0 && b[3] == '?') {
        units_ = Units::Utf16BE;
    }
    if (units_ == Units::Utf16LE) encoding_ = "UTF-16LE";
    if (units_ == Units::Utf16BE) encoding_ = "UTF-16BE";
    // The search below compares single bytes, so it cannot match UTF-16 text.
    if (units_ != Units::Utf8) return;
    const std::size_t close = data.find("?>");
    if (data.compare(bom_, 5, "<?xml") != 0 || close == std::string::npos) return;
    const std::string decl = data.substr(bom_, close - bom_);
    const std::size_t at = decl.find("encoding");
    if (at == std::string::npos) return;
    const std::size_t quote = decl.find_first_of("\"'", at);
    if (quote == std::string::npos) return;
    const std::size_t endQuote = decl.find(decl[quote], quote + 1);
    if (endQuote == std::string::npos) return;
    std::string declared = decl.substr(quote + 1, endQuote - quote - 1);
    std::string upper = declared;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // These names leave the units alone: the declaration was just read byte by byte, so the text
    // is not UTF-16 whatever it claims. A name such as ISO-8859-1 gets past this line and selects
    // one byte per character.
    if (upper.empty() || upper == "UTF-8" || upper == "UTF8" || upper.rfind("UTF-16", 0) == 0 || upper.rfind("UCS", 0) == 0) return;
    units_ = Units::SingleByte;
    encoding_ = declared;
}

// Checkpoints are added in rising order, which the binary search relies on. With 0, 262144 and
// 524288, offset 300000 yields 262144; an offset equal to a checkpoint yields that one.
LineState TrackedFile::LastCheckpointBefore(long long offset) const {
    auto it = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset,
                               [](long long value, const LineState& s) { return value < s.offset; });
    if (it == checkpoints_.begin()) return checkpoints_.empty() ? LineState{} : checkpoints_.front();
    return *(it - 1);
}

std::string TrackedFile::ToUtf8(const std::string& bytes, bool cutFront) const {
    if (units_ == Units::Utf8) return WholeCharacters(bytes, cutFront);
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding_.c_str());
    // Without a converter for the encoding, the raw bytes are returned, trimmed as if they were
    // UTF-8.
    if (handler == nullptr) return WholeCharacters(bytes, cutFront);
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> in(xmlBufferCreate(), &xmlBufferFree);
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> out(xmlBufferCreate(), &xmlBufferFree);
    std::string converted;
    // If filling the buffer or converting fails, the result is an empty string.
    if (in && out && xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(bytes.data()), static_cast<int>(bytes.size())) == 0 &&
        xmlCharEncInFunc(handler, out.get(), in.get()) >= 0) {
        converted.assign(Text(xmlBufferContent(out.get())), static_cast<std::size_t>(xmlBufferLength(out.get())));
    }
    // The handler may hold converter state opened by the lookup, so it is closed on success and
    // failure alike.
    xmlCharEncCloseFunc(handler);
    return WholeCharacters(converted, false);
}

}  // namespace zv::xsd::detail
